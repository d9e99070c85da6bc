#include "support/local_path.h"

#include <windows.h>

namespace vd {

bool IsFixedDrivePath(const char* path) {
    if (!path || !IsCharAlphaA(path[0]) || path[1] != ':' || path[2] != '\\') return false;
    const char root[] = {path[0], ':', '\\', '\0'};
    return GetDriveTypeA(root) == DRIVE_FIXED;
}

}  // namespace vd
