#include "ini_settings.h"

#include <cstdlib>
#include <cstring>

#include "ini_header.h"

namespace vd {
namespace {

// Values without a header are plain strings; without a buffer to size them by,
// a size query answers with this.
constexpr DWORD kUnheadedQuerySize = 5120;

}  // namespace

IniSettingsFile::IniSettingsFile(const char* path, const char* section)
    : path_(path ? path : ""), section_(section ? section : "") {}

DWORD IniSettingsFile::Read(const char* key, DWORD* type, void* data, DWORD* size,
                            DWORD* protectedFlag) const {
    if (!key || !size) return ERROR_INVALID_PARAMETER;
    const std::string headerKey = std::string("_") + key;
    uint8_t raw[kIniHeaderSize];
    IniValueHeader header = {};
    if (GetPrivateProfileStructA(section_.c_str(), headerKey.c_str(), raw, sizeof(raw), path_.c_str())) {
        header = ParseIniValueHeader(raw);
    } else {
        header.type = kIniTypeString;
        header.length = data ? *size : kUnheadedQuerySize;
    }
    if (type) *type = header.type;
    if (protectedFlag) *protectedFlag = header.isProtected;

    const DWORD length = header.length;
    const DWORD capacity = *size;
    if (!data) {
        *size = length;
        return ERROR_SUCCESS;
    }
    if (capacity < length) return ERROR_NOT_ENOUGH_MEMORY;
    *size = length;

    if (header.isProtected) {
        if (!GetPrivateProfileStructA(section_.c_str(), key, data, length, path_.c_str()))
            return GetLastError();
        const uint32_t result = UnprotectIniValue(header, static_cast<uint8_t*>(data), length);
        if (type) *type = header.type;
        return result;
    }
    if (header.type == kIniTypeNumber) {
        char digits[20];
        GetPrivateProfileStringA(section_.c_str(), key, "", digits, sizeof(digits), path_.c_str());
        if (capacity < sizeof(LONG)) return ERROR_NOT_ENOUGH_MEMORY;
        const LONG number = atol(digits);
        memcpy(data, &number, sizeof(number));
        return ERROR_SUCCESS;
    }
    if (header.type == kIniTypeString) {
        SetLastError(ERROR_SUCCESS);
        GetPrivateProfileStringA(section_.c_str(), key, "", static_cast<char*>(data), length, path_.c_str());
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? error : ERROR_SUCCESS;
    }
    if (!GetPrivateProfileStructA(section_.c_str(), key, data, length, path_.c_str())) return GetLastError();
    return ERROR_SUCCESS;
}

}  // namespace vd
