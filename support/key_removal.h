#pragma once
// Removal of the suite's registry keys by code that may run elevated, below
// keys every user may write values to: no recursion, and no registry link
// (a key whose "SymbolicLinkValue" leads elsewhere) is ever followed.
#include <windows.h>

#include <string>

namespace vd {

// The suite's keys below HKLM\SOFTWARE\VandrelNet\Agent ("" is the Agent key
// itself), outer keys first: Setup creates every one, and the programs write
// only to these.
extern const char* const kSuiteKeys[];
extern const size_t kSuiteKeyCount;

// Deletes every value of `path` under `root` and every registry link directly
// below it (as a link: its target stays), then the key itself when it has no
// subkeys left. Each level of the path is opened with REG_OPTION_OPEN_LINK;
// a level that is a registry link is refused (ERROR_BAD_PATHNAME) and nothing
// is deleted. ERROR_FILE_NOT_FOUND when the key is missing,
// ERROR_DIR_NOT_EMPTY when subkeys keep it, else 0 or the failing call's code.
LONG RemoveKeyWithoutFollowing(HKEY root, const std::string& path);

// Deletes the key `path` under `root` with everything below it, for trees
// whose removal must not be turned on other keys (registration and old
// products' keys an elevated program removes). The path is opened as
// above (a level that is a link: ERROR_BAD_PATHNAME, nothing deleted); below
// it, every subkey is opened through its parent's handle, and a registry
// link is deleted as a link, never entered. ERROR_FILE_NOT_FOUND when the
// key is missing, else 0 or the failing call's code.
LONG RemoveKeyTreeWithoutFollowing(HKEY root, const std::string& path);

}  // namespace vd
