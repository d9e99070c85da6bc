// vdback.dll: removes what the previous generation of the agent left behind,
// and tells the agent which of the suite's applications are installed.
#include <windows.h>

#include <type_traits>

#include "interfaces/vdback.h"
#include "legacy/app_presence.h"
#include "legacy/inf_uninstaller.h"

namespace {

HMODULE g_module = nullptr;

}  // namespace

// 1 when the embedded uninstall description was accepted and run, else 0.
extern "C" int WINAPI DHUninstallAgent() {
    try {
        vd::legacy::InfUninstaller uninstaller(g_module, vd::legacy::kShippedInfId);
        uninstaller.RemoveProgramGroup("VandrelNet");
        uninstaller.Run();
        return uninstaller.loaded() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// 1 when the application of this kind (1 to 4) is installed, else 0.
extern "C" int WINAPI DHGetAppVersion(unsigned kind) {
    try {
        return vd::legacy::IsApplicationPresent(kind) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

static_assert(std::is_same<decltype(&DHUninstallAgent), vd::DHUninstallAgentFn>::value, "the agent's binding");
static_assert(std::is_same<decltype(&DHGetAppVersion), vd::DHGetAppVersionFn>::value, "the agent's binding");

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
