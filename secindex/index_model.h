#pragma once
// The security index: detection, rating of each category's first product,
// the overall index, the descriptions' arguments and the product
// information. Built once; read-only afterwards. Needs no Windows: the
// machine and the message table come through their seams.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "description_args.h"
#include "index_rating.h"
#include "product_scanner.h"
#include "probe_system.h"

namespace vd::secindex {

struct IndexDescription {
    std::string title, text, advice;
};

struct ProductRecord {
    DetectedProduct detected;
    LatestRecord latest;
};

class SecurityIndexModel {
public:
    SecurityIndexModel(ProbeSystem& system, MessageTexts& texts) : system_(system), texts_(texts) {}
    ~SecurityIndexModel() { Teardown(); }

    // kIndexOk (also when the message table is missing: the model then stays
    // uninitialized), 1002, or the detection's failure code.
    uint32_t Initialize();
    void Teardown();

    uint32_t GetAppIndex(const char* appId, unsigned* score) const;
    uint32_t GetOverallIndex(unsigned* index) const;
    // One description per set reason, ascending: 0, 1001 (unknown id or
    // nothing rated), 1010 (not initialized).
    uint32_t GetAppDescriptions(const char* appId, std::vector<IndexDescription>* out) const;
    size_t GetProductCount(const char* appId) const;
    bool GetProductRecord(const char* appId, size_t index, ProductRecord* out) const;
    bool HasSuiteProduct(const char* appId) const;

    bool initialized() const { return initialized_; }
    const ReasonFlags& Reasons(Category category) const { return ratings_[category].reasons; }

private:
    void RateAll();
    void BuildProductMaps();

    ProbeSystem& system_;
    MessageTexts& texts_;
    std::unique_ptr<ProductScanner> scanner_;
    bool textsLoaded_ = false;
    std::array<Rating, kCategoryCount> ratings_{};
    std::array<RatedProduct, kCategoryCount> rated_{};
    std::array<std::vector<std::vector<std::string>>, kCategoryCount> arguments_;  // [category][reason]
    std::array<std::vector<ProductRecord>, kCategoryCount> products_;
    unsigned overall_ = 0;
    uint32_t now_ = 0;
    bool initialized_ = false;
};

}  // namespace vd::secindex
