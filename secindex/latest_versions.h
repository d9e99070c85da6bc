#pragma once
// The latest-versions file "vdltvers.ini": one section per product code
// (hexadecimal, no prefix) with "ProductVersion", "ProductDate" and
// "DATDate". Needs no Windows; the file is read through the probe seam.
#include <cstdint>
#include <map>
#include <string>

#include "index_types.h"
#include "probe_system.h"

namespace vd::secindex {

// A section name as a product code: 1 to 8 hexadecimal digits, nothing else.
bool ParseSectionCode(const std::string& name, uint32_t* code);
// Four unsigned decimal numbers, each pair separated by any one character;
// missing parts are 0.
Version ParseVersionText(const std::string& text);
// Month, day and year separated by single characters, as local midnight in
// UTC seconds; 0 when it is not a valid date.
uint32_t ParseDateText(const std::string& text, ProbeSystem& system);

class LatestVersionsTable {
public:
    // kIndexOk, or kIndexNoLatestVersions when there is no file or no section.
    uint32_t Load(ProbeSystem& system);
    const LatestRecord* Find(uint32_t code) const;
    void Store(const LatestRecord& record) { records_[record.code] = record; }
    size_t size() const { return records_.size(); }

private:
    std::map<uint32_t, LatestRecord> records_;
};

}  // namespace vd::secindex
