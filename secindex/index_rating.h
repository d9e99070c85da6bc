#pragma once
// Rating one category's product against the latest-versions record, and the
// weighted overall index. Needs no Windows.
#include <array>
#include <cstdint>

#include "index_types.h"

namespace vd::secindex {

constexpr unsigned kReasonCount = 14;  // antivirus uses 0-13, the others 0-7
enum Reason : unsigned {
    kReasonSuiteBehind = 0,
    kReasonUpToDate = 1,
    kReasonNotInstalled = 2,
    kReasonProductOld = 3,
    kReasonMajorBehind = 4,
    kReasonMinorBehind = 5,
    kReasonBuildBehind = 6,
    kReasonSuiteDisabled = 7,
    kReasonNoSignatures = 9,
    kReasonSignaturesOver730Days = 10,
    kReasonSignaturesOver365Days = 11,
    kReasonSignaturesOver90Days = 12,
    kReasonSignaturesOver14Days = 13,
};
unsigned ReasonCountOf(Category category);  // 14 for antivirus, 9 otherwise

using ReasonFlags = std::array<uint8_t, kReasonCount>;

struct RatingInput {
    Category category = kAntivirus;
    const DetectedProduct* product = nullptr;  // the category's first product, or none
    const LatestRecord* latest = nullptr;      // its latest-versions record, or none
    uint32_t now = 0;
    bool stateKnown = false;  // the suite application's "State" value exists ...
    uint32_t state = 1;       // ... and holds this
};

struct Rating {
    unsigned score = 0;
    ReasonFlags reasons{};
    bool suiteAntivirusBehind = false;
};

Rating RateCategory(const RatingInput& input);
unsigned OverallIndex(const unsigned scores[kCategoryCount]);

}  // namespace vd::secindex
