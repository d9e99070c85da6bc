#pragma once
// The security index's shared vocabulary: product codes, categories,
// detected products, latest-versions records and the index result codes.
// Needs no Windows.
#include <cstdint>
#include <string>

namespace vd::secindex {

enum Category : unsigned { kAntivirus = 0, kFirewall = 1, kPrivacy = 2, kAntispam = 3 };
constexpr unsigned kCategoryCount = 4;

// Result codes the index hands to scripts.
enum IndexResult : uint32_t {
    kIndexOk = 0,
    kIndexBadArgument = 1000,
    kIndexNothing = 1001,  // lists already exist / nothing to return
    kIndexAlreadyInitialized = 1002,
    kIndexOutOfMemory = 1003,
    kIndexNoCategory = 1004,
    kIndexNoLatestVersions = 1005,
    kIndexNoFolders = 1009,
    kIndexNotInitialized = 1010,
    kIndexException = 1014,
};

// (vendor << 16) | (sub-product << 8) | category, where vendor numbers above 9
// are written with their decimal digits read as hexadecimal (12 -> 0x12).
constexpr uint32_t MakeProductCode(unsigned vendor, unsigned sub, unsigned category) {
    const unsigned v = vendor > 9 ? (vendor / 10) * 16 + vendor % 10 : vendor;
    return (uint32_t(v) << 16) | (uint32_t(sub & 0xFF) << 8) | (category & 0xFF);
}
constexpr unsigned CategoryOfCode(uint32_t code) { return code & 0xFF; }
// Codes of vendor 0 are the suite's own applications.
constexpr bool IsSuiteProduct(uint32_t code) { return code < 0x10000; }

struct Version {
    uint16_t major = 0, minor = 0, build = 0, revision = 0;
};
Version VersionFromDwords(uint32_t versionMS, uint32_t versionLS);

// Times are whole seconds since 1970-01-01 00:00 UTC; 0 = not available.
struct DetectedProduct {
    uint32_t code = 0;
    Version version;
    uint32_t productDate = 0;
    uint32_t signatureDate = 0;
    std::string name;
};

struct LatestRecord {
    uint32_t code = 0;
    Version version;
    uint32_t productDate = 0;
    uint32_t signatureDate = 0;
};

// "KDR", "TWL", "JYN", "GXE" in any case; false for anything else.
bool CategoryOfAppId(const char* appId, Category* category);
// The application id (upper case) of a category.
const char* AppIdOfCategory(Category category);
bool EqualsIgnoringCase(const char* a, const char* b);

}  // namespace vd::secindex
