#include "latest_versions.h"

#include <cctype>
#include <vector>

namespace vd::secindex {

namespace {

// Reads up to `count` unsigned decimal numbers, each after the first preceded
// by exactly one separator character. Returns how many were read.
size_t ReadNumbers(const std::string& text, unsigned long* numbers, size_t count) {
    size_t position = 0, read = 0;
    while (read < count) {
        if (read > 0) {
            if (position >= text.size()) break;
            ++position;  // any one separator
        }
        if (position >= text.size() || !isdigit(static_cast<unsigned char>(text[position]))) break;
        unsigned long value = 0;
        while (position < text.size() && isdigit(static_cast<unsigned char>(text[position]))) {
            value = value * 10 + unsigned(text[position] - '0');
            if (value > 0xFFFFFFFFul) value = 0xFFFFFFFFul;  // saturate rather than wrap
            ++position;
        }
        numbers[read++] = value;
    }
    return read;
}

}  // namespace

bool ParseSectionCode(const std::string& name, uint32_t* code) {
    if (name.empty() || name.size() > 8) return false;
    uint32_t value = 0;
    for (char c : name) {
        if (!isxdigit(static_cast<unsigned char>(c))) return false;
        const unsigned digit = isdigit(static_cast<unsigned char>(c)) ? unsigned(c - '0')
                                                                      : unsigned(tolower(c) - 'a' + 10);
        value = value * 16 + digit;
    }
    *code = value;
    return true;
}

Version ParseVersionText(const std::string& text) {
    unsigned long parts[4] = {0, 0, 0, 0};
    ReadNumbers(text, parts, 4);
    Version version;
    version.major = uint16_t(parts[0]);
    version.minor = uint16_t(parts[1]);
    version.build = uint16_t(parts[2]);
    version.revision = uint16_t(parts[3]);
    return version;
}

uint32_t ParseDateText(const std::string& text, ProbeSystem& system) {
    unsigned long parts[3];
    if (ReadNumbers(text, parts, 3) != 3) return 0;
    const unsigned long month = parts[0], day = parts[1], year = parts[2];
    static const int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || year < 1970 || year > 2105) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > unsigned(kDaysInMonth[month - 1]) || (month == 2 && day == 29 && !leap)) return 0;
    uint32_t utc = 0;
    if (!system.LocalToUtc(int(year), int(month), int(day), 0, 0, 0, &utc)) return 0;
    return utc;
}

uint32_t LatestVersionsTable::Load(ProbeSystem& system) {
    records_.clear();
    std::string file;
    if (!system.LatestVersionsFile(&file)) return kIndexNoLatestVersions;
    std::vector<std::string> sections;
    if (!system.IniSectionNames(file, &sections) || sections.empty()) return kIndexNoLatestVersions;
    for (const std::string& section : sections) {
        LatestRecord record;
        if (!ParseSectionCode(section, &record.code)) continue;
        // A missing key reads as its own name, which parses as nothing.
        record.version = ParseVersionText(system.IniString(file, section.c_str(), "ProductVersion", "ProductVersion"));
        record.productDate = ParseDateText(system.IniString(file, section.c_str(), "ProductDate", "ProductDate"), system);
        record.signatureDate = ParseDateText(system.IniString(file, section.c_str(), "DATDate", "DATDate"), system);
        Store(record);
    }
    return kIndexOk;
}

const LatestRecord* LatestVersionsTable::Find(uint32_t code) const {
    auto found = records_.find(code);
    return found == records_.end() ? nullptr : &found->second;
}

}  // namespace vd::secindex
