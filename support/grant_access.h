#pragma once
// Everyone's access to a registry key (and optionally every subkey, and by
// inheritance every key created below it later), so that values written by
// an installer can later be rewritten from a user logon. Only on NT-family
// systems; elsewhere there is nothing to grant.
#include <windows.h>

namespace vd {

// What unprivileged writes need and no more: read and set values, enumerate,
// be notified, read the security descriptor. No KEY_CREATE_SUB_KEY (a user's
// own subkey could hold a registry link that elevated code later follows;
// Setup creates every key), no WRITE_DAC, WRITE_OWNER or DELETE: no user can
// take the tree over, lock others out of it or remove it.
constexpr DWORD kEveryoneKeyRights = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY |
                                     READ_CONTROL;

// Replaces Everyone's entries in the key's DACL with one inheritable grant
// of kEveryoneKeyRights (an earlier, wider grant is narrowed). The key needs
// no particular access: the grant opens its own handle. Subkeys are opened as
// themselves: a registry link among them is neither followed nor changed.
// Win32 code: 0 on success (or not NT), 2 when the security functions cannot
// be bound, 24 when the key's descriptor is empty, else the failing call's code.
LONG GrantEveryoneAccess(HKEY key, bool recursive);

}  // namespace vd
