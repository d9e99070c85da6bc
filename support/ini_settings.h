#pragma once
// Reads values of an INI customization file, plain or protected (see
// ini_header.h). The suite only reads these files.
#include <windows.h>

#include <string>

namespace vd {

class IniSettingsFile {
public:
    IniSettingsFile(const char* path, const char* section);

    // type, protectedFlag optional. No data buffer: *size = N, 0. Capacity
    // below N: 8. Protected values are checked (13) and deciphered (6001).
    DWORD Read(const char* key, DWORD* type, void* data, DWORD* size, DWORD* protectedFlag) const;

private:
    std::string path_;
    std::string section_;
};

}  // namespace vd
