#include "customization.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "support/ini_settings.h"
#include "support/owners.h"
#include "support/settings.h"
#include "support/trusted_paths.h"

namespace vd {

const char kHubSource[] = "hub";

namespace {

const char kAppsPath[] = "SOFTWARE\\VandrelNet\\Agent\\Apps";

void CopyCut(char* out, size_t capacity, const char* text) {
    if (capacity) snprintf(out, capacity, "%s", text ? text : "");
}

// "Apps\<source>\Custom", or "Custom" for the hub.
std::string CustomSubkey(const char* source) {
    if (!*source || _stricmp(source, kHubSource) == 0) return "Custom";
    return std::string("Apps\\") + source + "\\Custom";
}

// The CustomVersion and CustomID of one application; false when either is missing.
bool ReadApplicationCustom(const char* app, DWORD* version, std::string* id) {
    const std::string sub = std::string("Apps\\") + app + "\\Custom";
    char text[MAX_PATH] = "";
    if (ReadAgentProtectedDword(sub.c_str(), "CustomVersion", version) != ERROR_SUCCESS) return false;
    if (ReadAgentProtectedString(sub.c_str(), "CustomID", text, sizeof(text)) != ERROR_SUCCESS) return false;
    *id = text;
    return true;
}

// Only a local path is asked about: asking about "\\host\share\..." would
// already connect out with this user's credentials.
bool FileExists(const char* path) {
    return *path && IsLocalFilePath(path) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void ChooseCustomizationSource(char* out, size_t capacity) {
    CopyCut(out, capacity, kHubSource);
    RegKey apps;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAppsPath, 0, KEY_READ, apps.receive()) != ERROR_SUCCESS) return;
    std::string best, referenceId;
    DWORD bestVersion = 0;
    char name[MAX_PATH];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(apps.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        DWORD version = 0;
        std::string id;
        if (!ReadApplicationCustom(name, &version, &id)) return;
        if (best.empty()) {
            best = name;
            referenceId = id;
            bestVersion = version;
            continue;
        }
        if (_stricmp(id.c_str(), referenceId.c_str()) != 0) return;
        if (version > bestVersion) {
            best = name;
            bestVersion = version;
        }
    }
    if (!best.empty()) CopyCut(out, capacity, best.c_str());
}

DWORD ReadCustomNumber(const char* name, DWORD defaultValue) {
    char source[MAX_PATH];
    ChooseCustomizationSource(source, sizeof(source));
    DWORD value = defaultValue;
    if (*source && ReadAgentProtectedDword(CustomSubkey(source).c_str(), name, &value) != ERROR_SUCCESS)
        value = defaultValue;
    return value;
}

void ReadCustomString(const char* name, char* out, size_t capacity, const char* defaultValue, DWORD readBytes) {
    char source[MAX_PATH];
    ChooseCustomizationSource(source, sizeof(source));
    std::string value(readBytes ? readBytes : 1, '\0');
    if (*source && ReadAgentProtectedString(CustomSubkey(source).c_str(), name, &value[0],
                                            static_cast<DWORD>(value.size())) == ERROR_SUCCESS) {
        CopyCut(out, capacity, value.c_str());
        return;
    }
    CopyCut(out, capacity, defaultValue);
}

void ReadCustomFile(const char* name, char* out, size_t capacity, const char* defaultValue) {
    char source[MAX_PATH];
    ChooseCustomizationSource(source, sizeof(source));
    char value[MAX_PATH] = "";
    if (*source) ReadAgentProtectedString(CustomSubkey(source).c_str(), name, value, sizeof(value));
    if (!FileExists(value)) value[0] = '\0';
    // A fallback that exists is taken as it stands, empty or not.
    if (!value[0] && ReadAgentProtectedString("Custom", name, value, sizeof(value)) != ERROR_SUCCESS) {
        CopyCut(out, capacity, defaultValue);
        return;
    }
    CopyCut(out, capacity, value);
}

namespace {

CustomizationLog g_log = nullptr;

void LogRefusal(const char* format, const char* value) {
    if (!g_log) return;
    char line[512];
    snprintf(line, sizeof(line), format, value);
    g_log(line);
}

// The INI file the news channel "OEM" names, found on the search path. Every
// user can write the value: a name that is not on a fixed local drive (a
// "\\host\share" path would make this program connect out with its user's
// credentials) is refused before the file system is asked.
bool FindNamedCustomizationFile(const char* named, char* found, DWORD capacity) {
    const bool bare = !strpbrk(named, "\\/:");
    if (!bare && !IsLocalFilePath(named)) {
        LogRefusal("Refused customization file '%.259s': not on a fixed local drive.", named);
        return false;
    }
    char* filePart = nullptr;
    const DWORD n = SearchPathA(nullptr, named, nullptr, capacity, found, &filePart);
    if (!n || n >= capacity) return false;
    if (IsLocalFilePath(found)) return true;
    LogRefusal("Refused customization file '%.259s': not on a fixed local drive.", found);
    return false;
}

}  // namespace

void SetCustomizationLog(CustomizationLog log) { g_log = log; }

void CustomizationFile(char* out, size_t capacity) {
    CopyCut(out, capacity, "");
    char named[MAX_PATH] = "";
    char found[MAX_PATH];
    if (ReadAgentProtectedString("SecurityNews\\OEM", "Content_File", named, sizeof(named)) == ERROR_SUCCESS &&
        named[0] && FindNamedCustomizationFile(named, found, sizeof(found))) {
        CopyCut(out, capacity, found);
        return;
    }
    char directory[MAX_PATH];
    DWORD size = sizeof(directory);
    if (ModuleDirectory(directory, &size) != 0) return;
    const std::string beside = std::string(directory) + "\\oemcfg.ini";
    if (GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES) CopyCut(out, capacity, beside.c_str());
}

namespace {

// True when the file has the entry at all, plain or with a type header.
bool IniHasEntry(const char* file, const char* section, const char* key) {
    static const char kAbsent[] = "\x01";
    char probe[4];
    GetPrivateProfileStringA(section, key, kAbsent, probe, sizeof(probe), file);
    if (strcmp(probe, kAbsent) != 0) return true;
    const std::string headerKey = std::string("_") + key;
    GetPrivateProfileStringA(section, headerKey.c_str(), kAbsent, probe, sizeof(probe), file);
    return strcmp(probe, kAbsent) != 0;
}

}  // namespace

int ReadIniFlag(const char* section, const char* key, int defaultValue) {
    char file[MAX_PATH];
    CustomizationFile(file, sizeof(file));
    if (!file[0] || !IniHasEntry(file, section, key)) return defaultValue;
    char text[64] = "";
    DWORD size = sizeof(text) - 1;
    DWORD type = 0;
    if (IniSettingsFile(file, section).Read(key, &type, text, &size, nullptr) != ERROR_SUCCESS) return 0;
    if (type != REG_SZ) return 0;
    text[size < sizeof(text) ? size : sizeof(text) - 1] = '\0';
    return atol(text) == 1 ? 1 : 0;
}

DWORD ReadIniString(const char* section, const char* key, char* out, size_t capacity) {
    CopyCut(out, capacity, "");
    char file[MAX_PATH];
    CustomizationFile(file, sizeof(file));
    if (!file[0]) return ERROR_FILE_NOT_FOUND;
    if (!IniHasEntry(file, section, key)) return ERROR_NOT_FOUND;
    std::string buffer(2084, '\0');
    DWORD size = static_cast<DWORD>(buffer.size()) - 1;
    DWORD type = 0;
    const DWORD status = IniSettingsFile(file, section).Read(key, &type, &buffer[0], &size, nullptr);
    if (status != ERROR_SUCCESS) return status;
    if (type != REG_SZ) return ERROR_INVALID_DATA;
    CopyCut(out, capacity, buffer.c_str());
    return ERROR_SUCCESS;
}

}  // namespace vd
