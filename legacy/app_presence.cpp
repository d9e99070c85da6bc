#include "legacy/app_presence.h"

#include <windows.h>

#include <string>

#include "legacy/inf_rules.h"
#include "legacy/version_outcome.h"
#include "support/file_version.h"
#include "support/owners.h"
#include "support/resource_module.h"
#include "support/settings.h"
#include "support/suite_folders.h"
#include "support/trusted_paths.h"

namespace vd::legacy {

namespace {

const char kAntivirusClass[] = "{692E988D-1057-4c57-8078-26CF7AE54263}";
const char* const kFirewallClasses[] = {"{06B8EBA6-9D9E-4cea-9301-AF7D3363E1FD}",
                                        "{C3E5EA7D-6CC4-4344-84EF-2BA9B63F3519}"};
const char kFirewallKey[] = "Software\\VandrelNet\\Palisade";
const char kFirewallService[] = "TWLService.exe";
const char kFirewallCurrentVersion[] = "4,0,0,0";  // from here on the firewall registers its classes
const char kPrivacyUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{983DD781-10DA-4C25-8706-9E152DFCEF90}";
const char kPrivacyProgram[] = "BULWARK.EXE";
const char kPrivacyMinimumVersion[] = "6,0,0,0";
const char kPrivacyClass[] = "{13DB6EFF-AF1B-483e-8F7B-F1978AD6D4E1}";
const char kAntiSpamClass[] = "{FC3A92E5-E051-42ea-BBDA-F8F38D074FF8}";

bool IsExistingFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFoundFile(const std::string& path) {
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA(path.c_str(), &found));
    return search && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The registered server of a class as a file path: surrounding quotes
// stripped and environment references expanded, as registrations made with
// quotes or REG_EXPAND_SZ hold them. False when it does not fit 260 characters.
bool ServerFileOfClass(const char* classId, std::string* out) {
    char value[MAX_PATH + 1];
    if (!ServerPathOfClass(classId, value, sizeof(value)) || !value[0]) return false;
    std::string path = value;
    if (path[0] == '"') {
        const size_t close = path.find('"', 1);
        path = path.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    if (path.find('%') != std::string::npos) {
        char expanded[MAX_PATH];
        const DWORD length = ExpandEnvironmentStringsA(path.c_str(), expanded, sizeof(expanded));
        if (!length || length > sizeof(expanded)) return false;
        path = expanded;
    }
    if (path.empty() || path.size() >= MAX_PATH) return false;
    *out = path;
    return true;
}

bool ClassServerExists(const char* classId) {
    std::string server;
    return ServerFileOfClass(classId, &server) && IsExistingFile(server);
}

// A folder named by a text value under HKEY_LOCAL_MACHINE (at most 260
// bytes), environment references expanded.
bool ReadFolderValue(const char* key, const char* name, std::string* out) {
    char text[MAX_PATH + 1] = "";
    DWORD type = 0, size = MAX_PATH;
    if (ReadSetting(HKEY_LOCAL_MACHINE, key, name, &type, text, &size, 0) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || !text[0])
        return false;
    if (type == REG_SZ) {
        *out = text;
        return true;
    }
    char expanded[MAX_PATH];
    const DWORD length = ExpandEnvironmentStringsA(text, expanded, sizeof(expanded));
    if (!length || length > sizeof(expanded)) return false;
    *out = expanded;
    return true;
}

// The install folders come from the applications' own registry values: a
// program file there is read only on a fixed local drive.
VersionOutcome ProgramAgainst(const std::string& folder, const char* program, const char* minimum) {
    std::string path;
    if (!JoinPath(folder, program, &path) || !IsExistingLocalFile(path.c_str())) return VersionOutcome::kMissing;
    FileVersionFacts facts;
    facts.exists = IsExistingFile(path);
    facts.hasVersion = facts.exists && ReadFixedFileVersion(path.c_str(), &facts.versionMS, &facts.versionLS);
    return CompareWithMinimum(facts, minimum);
}

// Firewall versions before 4.0 register no classes; their service program
// tells of them, also when it carries no version at all.
bool FirewallPresent() {
    for (const char* classId : kFirewallClasses)
        if (ClassServerExists(classId)) return true;
    std::string folder;
    if (!ReadFolderValue(kFirewallKey, "Install Dir", &folder)) return false;
    const VersionOutcome outcome = ProgramAgainst(folder, kFirewallService, kFirewallCurrentVersion);
    return outcome == VersionOutcome::kBelow || outcome == VersionOutcome::kUnreadable;
}

bool PrivacyPresent() {
    std::string folder;
    if (ReadFolderValue(kPrivacyUninstallKey, "InstallLocation", &folder) &&
        ProgramAgainst(folder, kPrivacyProgram, kPrivacyMinimumVersion) == VersionOutcome::kAtLeast)
        return true;
    return ClassServerExists(kPrivacyClass);
}

bool AntiSpamPresent() { return ClassServerExists(kAntiSpamClass) || IsFoundFile(AntiSpamProgramFile()); }

}  // namespace

bool IsApplicationPresent(unsigned kind) {
    switch (kind) {
    case 1: return ClassServerExists(kAntivirusClass);
    case 2: return FirewallPresent();
    case 3: return PrivacyPresent();
    case 4: return AntiSpamPresent();
    default: return false;
    }
}

}  // namespace vd::legacy
