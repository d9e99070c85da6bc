#pragma once
// Product detection: probes every vendor row once and keeps one list of
// detected products per category, in vendor order. Read-only on the machine.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "detection_rows.h"
#include "index_types.h"
#include "latest_versions.h"
#include "probe_system.h"

namespace vd::secindex {

class ProductScanner {
public:
    explicit ProductScanner(ProbeSystem& system) : system_(system) {}

    // Runs detection once and loads the latest-versions table: kIndexOk,
    // 1002 when already initialized, 1009 without the Program Files or
    // Windows folder, 1005 without a latest-versions file.
    uint32_t Initialize();
    void Reset();

    uint32_t AddProduct(uint32_t code, uint32_t versionMS, uint32_t versionLS, uint32_t productDate,
                        uint32_t signatureDate, const char* name);

    const std::vector<DetectedProduct>& List(Category category) const { return lists_[category]; }
    const DetectedProduct* First(Category category) const {
        return lists_[category].empty() ? nullptr : &lists_[category].front();
    }
    const LatestVersionsTable& Latest() const { return latest_; }
    uint32_t now() const { return now_; }
    bool initialized() const { return initialized_; }
    bool suiteAntivirusBehind() const { return suiteAntivirusBehind_; }
    void MarkSuiteAntivirusBehind() { suiteAntivirusBehind_ = true; }

private:
    struct Found {
        uint32_t versionMS = 0, versionLS = 0, productDate = 0, signatureDate = 0;
    };
    void ProbeVendor(Category category, unsigned vendor);
    std::vector<const DetectionRow*> RowsInProbingOrder(Category category, unsigned vendor) const;
    // (folder, program) pairs in the order they are tried.
    using Candidates = std::vector<std::pair<std::string, std::string>>;
    bool ProbeRow(const DetectionRow& row, Found* found);
    bool ProbeCandidates(const DetectionRow& row, const Candidates& candidates, Found* found);
    Candidates DefaultCandidates(const DetectionRow& row) const;
    bool ReadSource(const Source& source, std::string* folder, std::string* file);
    std::string FolderPath(const Folder& folder) const;
    bool MeetsMinimum(const DetectionRow& row, uint32_t ms, uint32_t ls) const;
    uint32_t SignatureDate(const Signature& signature, const std::string& productFolder);
    uint32_t SymantecSignatureDate();

    ProbeSystem& system_;
    std::string programFiles_, windows_, system32_;
    bool nt_ = false;
    unsigned codePage_ = 0;
    std::vector<DetectedProduct> lists_[kCategoryCount];
    LatestVersionsTable latest_;
    uint32_t now_ = 0;
    bool suiteAntivirusBehind_ = false;
    bool initialized_ = false;
};

}  // namespace vd::secindex
