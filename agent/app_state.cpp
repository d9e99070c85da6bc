#include "app_state.h"

#include <string.h>

#include "customization/customization.h"
#include "support/settings.h"
#include "support/suite_folders.h"

namespace vd::agent {

const char* const kAppIds[kAppCount] = {"KDR", "TWL", "JYN", "GXE"};

namespace {

bool IsFile(const std::string& path) {
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA(path.c_str(), &found));
    return search && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int ApplicationState(AppIndex app) {
    const std::string sub = std::string("Apps\\") + kAppIds[app];
    DWORD state = 0;
    if (ReadAgentProtectedDword(sub.c_str(), "State", &state) == ERROR_SUCCESS &&
        (state == kAppStateEnabled || state == kAppStateDisabled))
        return static_cast<int>(state);
    if (app == kAppGxe && IsFile(AntiSpamProgramFile())) return kAppStatePresent;
    return kAppStateUnknown;
}

bool AntivirusEditionFlag() {
    DWORD type = 0, value = 0, size = sizeof(value);
    if (ReadSetting(HKEY_LOCAL_MACHINE, "SOFTWARE\\VandrelNet\\Tarnix Online", "ProductType", &type, &value, &size,
                    SETTING_PROTECTED) != ERROR_SUCCESS)
        return false;
    return type == REG_DWORD && size == sizeof(value) && (value & 1);
}

AgentFlags ComputeAgentFlags(const char* programDir) {
    AgentFlags flags;
    // The library is asked only for an application whose tab is switched off
    // and whose state is unknown; most starts need it for none, and it would
    // stand between the start and the tray icon.
    LegacyLibrary legacy;
    for (int app = 0; app < kAppCount; ++app) {
        if (ReadIniFlag("ShowTabs", kAppIds[app], 1)) continue;
        if (ApplicationState(static_cast<AppIndex>(app)) != kAppStateUnknown) continue;
        if (!legacy.loaded()) legacy.Load(programDir);
        flags.appEntry[app] = legacy.GetAppVersion(app + 1) != 0;
    }
    flags.showStoreLink = ReadIniFlag("Oem", "ShowStoreLink", 1) != 0;
    flags.showCustSupport = ReadIniFlag("Oem", "ShowCustSupport", 1) != 0;
    flags.showMyAccountInfo = ReadIniFlag("Oem", "ShowMyAccountInfo", 1) != 0;
    return flags;
}

void SettleIsdusend() {
    char source[MAX_PATH];
    ChooseCustomizationSource(source, sizeof(source));
    if (_stricmp(source, kHubSource) != 0) {
        const DWORD zero = 0;
        WriteAgentProtected("Update", "isdusend", REG_DWORD, &zero, sizeof(zero));
        return;
    }
    char path[MAX_PATH];
    AgentKeyPath("Update", path, sizeof(path));
    RegKey update;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_SET_VALUE, update.receive()) == ERROR_SUCCESS)
        RegDeleteValueA(update.get(), "isdusend");
}

void LegacyLibrary::Load(const char* programDir) {
    library_.reset(LoadLibraryA((std::string(programDir) + "\\vdback.dll").c_str()));
    Bind();
}

void LegacyLibrary::LoadForSplash(const char* programDir) {
    // The library finds its own helpers through the current directory.
    char previous[MAX_PATH];
    const DWORD kept = GetCurrentDirectoryA(sizeof(previous), previous);
    SetCurrentDirectoryA(programDir);
    library_.reset(LoadLibraryA((std::string(programDir) + "\\vdback.dll").c_str()));
    if (kept && kept < sizeof(previous)) SetCurrentDirectoryA(previous);
    Bind();
}

void LegacyLibrary::Bind() {
    getAppVersion_ = nullptr;
    uninstallAgent_ = nullptr;
    if (!library_) return;
    getAppVersion_ = reinterpret_cast<DHGetAppVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(library_.get(), kGetAppVersionExport)));
    uninstallAgent_ = reinterpret_cast<DHUninstallAgentFn>(
        reinterpret_cast<void*>(GetProcAddress(library_.get(), kUninstallAgentExport)));
}

}  // namespace vd::agent
