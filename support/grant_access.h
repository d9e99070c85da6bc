#pragma once
// Full access for Everyone on a registry key (and optionally every subkey), so
// that values written by an installer can later be rewritten from a user
// logon. Only on NT-family systems; elsewhere there is nothing to grant.
#include <windows.h>

namespace vd {

// Win32 code: 0 on success (or not NT), 2 when the security functions cannot
// be bound, 24 when the key's descriptor is empty, else the failing call's code.
LONG GrantEveryoneAccess(HKEY key, bool recursive);

// The same for a file or folder (read and written with GetFileSecurity and
// SetFileSecurity): the entry is inherited by what is later created in a
// folder, and set now on everything already in it. Same codes.
LONG GrantEveryoneFileAccess(const char* path);

}  // namespace vd
