#include "index_model.h"

namespace vd::secindex {

uint32_t SecurityIndexModel::Initialize() {
    if (initialized_) return kIndexAlreadyInitialized;
    scanner_ = std::make_unique<ProductScanner>(system_);
    const uint32_t detected = scanner_->Initialize();
    if (detected != kIndexOk) {
        Teardown();
        return detected;
    }
    textsLoaded_ = texts_.Load();
    if (!textsLoaded_) {
        // Without the texts the index answers nothing (1010), but creation succeeds.
        Teardown();
        return kIndexOk;
    }
    RateAll();
    now_ = system_.NowUtc();
    for (unsigned c = 0; c < kCategoryCount; ++c) {
        arguments_[c].assign(kReasonCount, {});
        for (unsigned r = 0; r < ReasonCountOf(Category(c)); ++r)
            arguments_[c][r] = DescriptionArguments(Category(c), r, rated_[c], now_);
    }
    BuildProductMaps();
    initialized_ = true;
    return kIndexOk;
}

void SecurityIndexModel::Teardown() {
    for (auto& rows : arguments_) rows.clear();
    for (auto& products : products_) products.clear();
    ratings_ = {};
    rated_ = {};
    overall_ = 0;
    if (scanner_) scanner_->Reset();
    scanner_.reset();
    if (textsLoaded_) texts_.Unload();
    textsLoaded_ = false;
    initialized_ = false;
}

void SecurityIndexModel::RateAll() {
    for (Category category : {kAntivirus, kPrivacy, kFirewall, kAntispam}) {
        RatingInput input;
        input.category = category;
        input.product = scanner_->First(category);
        input.now = scanner_->now();
        if (input.product) {
            rated_[category].product = *input.product;
            input.latest = scanner_->Latest().Find(input.product->code);
            if (input.latest) rated_[category].latest = *input.latest;
            if (input.product->code < kCategoryCount)
                input.stateKnown = system_.SuiteApplicationState(input.product->code, &input.state);
        }
        ratings_[category] = RateCategory(input);
        if (ratings_[category].suiteAntivirusBehind) scanner_->MarkSuiteAntivirusBehind();
    }
    unsigned scores[kCategoryCount];
    for (unsigned c = 0; c < kCategoryCount; ++c) scores[c] = ratings_[c].score;
    overall_ = OverallIndex(scores);
}

void SecurityIndexModel::BuildProductMaps() {
    for (unsigned c = 0; c < kCategoryCount; ++c) {
        for (const DetectedProduct& product : scanner_->List(Category(c))) {
            const LatestRecord* latest = scanner_->Latest().Find(product.code);
            if (latest) products_[c].push_back(ProductRecord{product, *latest});
        }
    }
}

uint32_t SecurityIndexModel::GetAppIndex(const char* appId, unsigned* score) const {
    if (!initialized_) return kIndexNotInitialized;
    Category category;
    if (!score || !CategoryOfAppId(appId, &category)) return kIndexBadArgument;
    *score = ratings_[category].score;
    return kIndexOk;
}

uint32_t SecurityIndexModel::GetOverallIndex(unsigned* index) const {
    if (!initialized_) return kIndexNotInitialized;
    if (!index) return kIndexBadArgument;
    *index = overall_;
    return kIndexOk;
}

uint32_t SecurityIndexModel::GetAppDescriptions(const char* appId, std::vector<IndexDescription>* out) const {
    if (!initialized_ || !textsLoaded_) return kIndexNotInitialized;
    if (!out) return kIndexBadArgument;
    Category category;
    if (!CategoryOfAppId(appId, &category)) return kIndexNothing;
    const ReasonFlags& reasons = ratings_[category].reasons;
    std::vector<IndexDescription> items;
    for (unsigned r = 0; r < ReasonCountOf(category); ++r)
        if (reasons[r]) items.emplace_back();
    size_t item = 0;
    for (unsigned r = 0; r < ReasonCountOf(category); ++r) {
        if (!reasons[r]) continue;
        const DescriptionMessages ids = MessagesOf(category, r, scanner_->suiteAntivirusBehind());
        IndexDescription& d = items[item++];
        // A missing message leaves this and every later item empty.
        if (!texts_.Format(ids.title, nullptr, &d.title) || !texts_.Format(ids.text, &arguments_[category][r], &d.text) ||
            !texts_.Format(ids.advice, nullptr, &d.advice)) {
            d = IndexDescription();
            break;
        }
    }
    *out = std::move(items);
    return kIndexOk;
}

size_t SecurityIndexModel::GetProductCount(const char* appId) const {
    Category category;
    return CategoryOfAppId(appId, &category) ? products_[category].size() : 0;
}

bool SecurityIndexModel::GetProductRecord(const char* appId, size_t index, ProductRecord* out) const {
    Category category;
    if (!out || !CategoryOfAppId(appId, &category) || index >= products_[category].size()) return false;
    *out = products_[category][index];
    return true;
}

bool SecurityIndexModel::HasSuiteProduct(const char* appId) const {
    Category category;
    if (!CategoryOfAppId(appId, &category)) return false;
    for (const ProductRecord& record : products_[category])
        if (IsSuiteProduct(record.detected.code)) return true;
    return false;
}

}  // namespace vd::secindex
