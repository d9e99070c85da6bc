#include "security.h"

#include <aclapi.h>

#include "owners.h"

namespace vd {

bool IsWindowsNT() {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

DWORD GrantNullDacl(HANDLE object) {
    if (!IsWindowsNT()) return ERROR_SUCCESS;
    if (!object) return ERROR_INVALID_PARAMETER;
    Library loaded;  // only when advapi32 was not loaded yet; freed afterwards
    HMODULE advapi = GetModuleHandleA("ADVAPI32.DLL");
    if (!advapi) {
        loaded.reset(LoadLibraryA("ADVAPI32.DLL"));
        if (!loaded) return GetLastError();
        advapi = loaded.get();
    }
    auto setSecurityInfo = reinterpret_cast<decltype(&SetSecurityInfo)>(
        reinterpret_cast<void*>(GetProcAddress(advapi, "SetSecurityInfo")));
    if (!setSecurityInfo) return GetLastError();
    return setSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                           nullptr, nullptr, nullptr, nullptr);
}

}  // namespace vd
