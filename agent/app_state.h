#pragma once
// Per-application state of the suite's four applications, the agent's entry
// flags, the antivirus edition flag, the update engine's "isdusend" flag, and
// the bindings of the legacy library "vdback.dll".
#include <windows.h>

#include <string>

#include "support/owners.h"

namespace vd::agent {

// Applications in their fixed order; the kind passed to DHGetAppVersion is index + 1.
enum AppIndex { kAppKdr = 0, kAppTwl, kAppJyn, kAppGxe, kAppCount };
extern const char* const kAppIds[kAppCount];  // "KDR", "TWL", "JYN", "GXE"

constexpr int kAppStateDisabled = 0;
constexpr int kAppStateEnabled = 1;
constexpr int kAppStatePresent = 8;   // anti-spam: no state, but its program exists
constexpr int kAppStateUnknown = -1;

// 1, 0, 8 or kAppStateUnknown.
int ApplicationState(AppIndex app);
// "<folder>\Mailbane.exe" of the anti-spam application.
std::string AntiSpamProgramFile();
// Bit 0 of the antivirus's protected "ProductType".
bool AntivirusEditionFlag();

struct AgentFlags {
    bool appEntry[kAppCount] = {true, true, true, true};
    bool showStoreLink = true;
    bool showCustSupport = true;
    bool showMyAccountInfo = true;
};
AgentFlags ComputeAgentFlags(const char* programDir);

// Customized installations (source an application) write "isdusend" 0 under
// "Update"; uncustomized ones remove it.
void SettleIsdusend();

// "vdback.dll" beside the program. A missing library or export counts as
// "not present".
using DHGetAppVersionFn = int(WINAPI*)(unsigned kind);
using DHUninstallAgentFn = int(WINAPI*)();
class LegacyLibrary {
public:
    // At initialization: a plain load.
    void Load(const char* programDir);
    // In the splash phase: loaded with its own folder as the current directory.
    void LoadForSplash(const char* programDir);
    int GetAppVersion(int kind) const { return getAppVersion_ ? getAppVersion_(kind) : 0; }
    void UninstallAgent() const { if (uninstallAgent_) uninstallAgent_(); }
    bool loaded() const { return static_cast<bool>(library_); }

private:
    void Bind();

    Library library_;
    DHGetAppVersionFn getAppVersion_ = nullptr;
    DHUninstallAgentFn uninstallAgent_ = nullptr;
};

}  // namespace vd::agent
