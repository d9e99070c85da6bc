#pragma once
// The platform and the shell's places as the uninstaller sees them: the
// family of Windows, the folder macros, and where a shortcut points.
#include <string>

#include "legacy/inf_rules.h"

namespace vd::legacy {

bool IsNtFamily();

// "$SYSTEM", "$WINDOWS", "$DOWNLOAD", "$PROGRAMFILES", and the Start menu
// places "$STARTUP", "$STARTMENU", "$PROGRAM", "$DESKTOP": all users' on the
// NT family, the user's on Windows 9x. A folder that cannot be had is left out.
DirectoryMacros BuildDirectoryMacros(bool ntFamily);

// True when the shortcut file `path` targets an existing file (not a
// folder) inside `folder` or below it. Needs COM on the calling thread.
bool ShortcutTargetsFileInside(const std::string& path, const std::string& folder);

}  // namespace vd::legacy
