#include "legacy/registry_removal.h"

#include <windows.h>

#include <cctype>
#include <string>

#include "support/key_removal.h"
#include "support/owners.h"

namespace vd::legacy {

namespace {

const char kVendor[] = "vandrelnet";

HKEY RootKey(RegistryRoot root) {
    switch (root) {
    case RegistryRoot::kClassesRoot: return HKEY_CLASSES_ROOT;
    case RegistryRoot::kCurrentUser: return HKEY_CURRENT_USER;
    case RegistryRoot::kCurrentConfig: return HKEY_CURRENT_CONFIG;
    case RegistryRoot::kLocalMachine: return HKEY_LOCAL_MACHINE;
    case RegistryRoot::kUsers: return HKEY_USERS;
    }
    return nullptr;
}

bool ValueNamesVendor(HKEY key, const char* name) {
    char text[MAX_PATH] = "";
    DWORD type = 0, size = sizeof(text) - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    std::string lowered(text);
    for (char& c : lowered) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return lowered.find(kVendor) != std::string::npos;
}

bool UninstallEntryNamesVendor(HKEY root, const std::string& path) {
    RegKey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS) return false;
    return ValueNamesVendor(key.get(), "DisplayName") || ValueNamesVendor(key.get(), "Publisher");
}

}  // namespace

void DeleteRegistry(const RegistryEntry& entry) {
    const HKEY root = RootKey(entry.root);
    if (entry.deletesValue) {
        RegKey key;
        if (RegOpenKeyExA(root, entry.key.c_str(), 0, KEY_SET_VALUE, key.receive()) == ERROR_SUCCESS)
            RegDeleteValueA(key.get(), entry.value.c_str());
        return;
    }
    if (IsUninstallEntryKey(entry.key) && !UninstallEntryNamesVendor(root, entry.key)) return;
    // The agent runs this at every start, elevated when an administrator
    // starts it: a registry link planted in the tree must not carry the
    // removal to the key it names.
    RemoveKeyTreeWithoutFollowing(root, entry.key);
}

}  // namespace vd::legacy
