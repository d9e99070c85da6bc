/*
 * Writes and removes the DLL's COM class keys under HKEY_CLASSES_ROOT from the kRows table.
 * WalkRows turns each row into a root and a full key path and passes them to a callback.
 * RegisterPingObject's callback may clear a key tree and then writes one string value.
 * UnregisterPingObject's callback deletes the row's key tree. Both walks stop at the first row
 * that fails, and a failed registration runs the unregistration so no partial set of keys stays
 * behind.
 */
#include "self_registration.h"

#include <olectl.h>

#include <string>

#include "support/owners.h"

namespace vd {

namespace {

// Flag bits for Row::flags. Unregistration skips rows with kKeepOnUnregister or kOnlyDelete.
// Registration only clears kOnlyDelete rows, and clears kDeleteFirst rows before writing them.
constexpr DWORD kKeepOnUnregister = 1, kOnlyDelete = 2, kDeleteFirst = 4;

// A row without a root names a subkey of the last row that had one; a null
// data string stands for the DLL's full path; a null value name is the default.
const struct Row { HKEY root; const char* key; const char* value; const char* data; DWORD flags; } kRows[] = {
    {HKEY_CLASSES_ROOT, "VandrelNet.Agent.PingObj", nullptr, "VandrelNet Agent Ping Info Object", kDeleteFirst},
    {nullptr, "CLSID", nullptr, "{A30C94ED-ED1D-4cd9-931B-032481FED884}", 0},
    {HKEY_CLASSES_ROOT, "VandrelNet.Agent.PingObj", nullptr, "VandrelNet Agent Ping Info Object", 0},
    {nullptr, "CurVer", nullptr, "VandrelNet.Agent.PingObj", 0},
    {HKEY_CLASSES_ROOT, "CLSID\\{A30C94ED-ED1D-4cd9-931B-032481FED884}", nullptr, "VandrelNet Agent Ping Info Object", 0},
    {nullptr, "InprocServer32", nullptr, nullptr, 0},
    {nullptr, "InprocServer32", "ThreadingModel", "Apartment", 0},
    {nullptr, "ProgID", nullptr, "VandrelNet.Agent.PingObj", 0},
    {nullptr, "VersionIndependentProgID", nullptr, "VandrelNet.Agent.PingObj", 0},
};

// Deletes subkeys first (names up to 1024 characters), then the key; a
// missing key is success.
LONG DeleteKeyTree(HKEY root, const std::string& path) {
    RegKey key;
    LONG status = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | KEY_WRITE, key.receive());
    if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    char name[1025];
    // Always enumerates index 0, because once that subkey is deleted the next one moves into index
    // 0. Any result other than success, including running out of subkeys, ends the loop, and the
    // guard caps it at 100000 passes.
    for (int guard = 0; guard < 100000; ++guard) {
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if ((status = DeleteKeyTree(key.get(), name)) != ERROR_SUCCESS) return status;
    }
    // This function's handle on the key is closed before the key itself is deleted from its
    // parent.
    key.reset();
    status = RegDeleteKeyA(root, path.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// Walks the rows, resolving each to its root and full key path.
template <typename Visit>
bool WalkRows(Visit visit) {
    HKEY root = nullptr;
    std::string base;
    for (const Row& row : kRows) {
        std::string path = row.key;
        if (row.root) {
            root = row.root;
            base = row.key;
        } else {
            // For example, the CurVer row follows a rooted row and resolves to that row's key plus
            // "\CurVer", under the same root.
            path = base + "\\" + row.key;
        }
        if (!visit(row, root, path)) return false;
    }
    return true;
}

LONG WriteRow(const Row& row, HKEY root, const std::string& path, const char* dllPath) {
    RegKey key;
    LONG status = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                  key.receive(), nullptr);
    if (status != ERROR_SUCCESS) return status;
    // A null data string takes the DLL path, and the stored size counts the terminating NUL.
    const char* data = row.data ? row.data : dllPath;
    return RegSetValueExA(key.get(), row.value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                          DWORD(strlen(data) + 1));
}

}  // namespace

HRESULT UnregisterPingObject() {
    const bool ok = WalkRows([](const Row& row, HKEY root, const std::string& path) {
        // The rooted row's delete also removes the subkeys that later rows name, and those rows
        // then still succeed because DeleteKeyTree treats a missing key as success.
        if (row.flags & (kKeepOnUnregister | kOnlyDelete)) return true;
        return DeleteKeyTree(root, path) == ERROR_SUCCESS;
    });
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT RegisterPingObject(const char* dllPath) {
    const bool ok = WalkRows([dllPath](const Row& row, HKEY root, const std::string& path) {
        // kDeleteFirst on the first row clears that key's whole tree before it is rewritten, so
        // subkeys from an earlier registration do not survive.
        if ((row.flags & (kOnlyDelete | kDeleteFirst)) && DeleteKeyTree(root, path) != ERROR_SUCCESS) return false;
        if (row.flags & kOnlyDelete) return true;
        return WriteRow(row, root, path, dllPath) == ERROR_SUCCESS;
    });
    if (ok) return S_OK;
    UnregisterPingObject();
    return SELFREG_E_CLASS;
}

}  // namespace vd
