#pragma once
// Everyone's access to a registry key (and optionally every subkey, and by
// inheritance every key created below it later), so that values written by
// an installer can later be rewritten from a user logon. Only on NT-family
// systems; elsewhere there is nothing to grant.
#include <windows.h>

namespace vd {

// What unprivileged writes need and no more: read, set and create values and
// subkeys, enumerate, be notified, read the security descriptor. No
// WRITE_DAC, WRITE_OWNER or DELETE: no user can take the tree over, lock
// others out of it or remove it.
constexpr DWORD kEveryoneKeyRights = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
                                     KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | READ_CONTROL;

// Replaces Everyone's entries in the key's DACL with one inheritable grant
// of kEveryoneKeyRights (an earlier, wider grant is narrowed). The key needs
// no particular access: the grant opens its own handle.
// Win32 code: 0 on success (or not NT), 2 when the security functions cannot
// be bound, 24 when the key's descriptor is empty, else the failing call's code.
LONG GrantEveryoneAccess(HKEY key, bool recursive);

// The same for a file or folder (read and written with GetFileSecurity and
// SetFileSecurity): read, write and delete for Everyone, inherited by what
// is later created in a folder and set now on everything already in it.
// Same codes.
LONG GrantEveryoneFileAccess(const char* path);

}  // namespace vd
