#include "update/system_code.h"

#include <windows.h>

#include "update/update_rules.h"

namespace vd {

unsigned CurrentOperatingSystemCode() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExA(&version)) return 0;
    return OperatingSystemCode(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion);
}

}  // namespace vd
