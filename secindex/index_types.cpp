#include "index_types.h"

#include <cctype>

namespace vd::secindex {

namespace {
const char* const kAppIds[kCategoryCount] = {"KDR", "TWL", "JYN", "GXE"};
}

Version VersionFromDwords(uint32_t versionMS, uint32_t versionLS) {
    Version version;
    version.major = uint16_t(versionMS >> 16);
    version.minor = uint16_t(versionMS & 0xFFFF);
    version.build = uint16_t(versionLS >> 16);
    version.revision = uint16_t(versionLS & 0xFFFF);
    return version;
}

bool EqualsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

bool CategoryOfAppId(const char* appId, Category* category) {
    if (!appId) return false;
    for (unsigned i = 0; i < kCategoryCount; ++i) {
        if (EqualsIgnoringCase(appId, kAppIds[i])) {
            *category = Category(i);
            return true;
        }
    }
    return false;
}

const char* AppIdOfCategory(Category category) { return category < kCategoryCount ? kAppIds[category] : ""; }

}  // namespace vd::secindex
