#pragma once
// The insertion arguments of each reason's explanation text, and the message
// numbers of titles, texts and advice. Needs no Windows.
#include <cstdint>
#include <string>
#include <vector>

#include "index_rating.h"
#include "index_types.h"

namespace vd::secindex {

struct RatedProduct {
    DetectedProduct product;
    LatestRecord latest;
};

// Arguments %1, %2 ... of reason `reason`'s text; empty when it takes none.
std::vector<std::string> DescriptionArguments(Category category, unsigned reason, const RatedProduct& rated,
                                              uint32_t now);

struct DescriptionMessages {
    uint32_t title, text, advice;
};
constexpr uint32_t kSuiteAntivirusBehindAdvice = 11014;
DescriptionMessages MessagesOf(Category category, unsigned reason, bool suiteAntivirusBehind);

}  // namespace vd::secindex
