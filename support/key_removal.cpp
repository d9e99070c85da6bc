#include "key_removal.h"

#include <vector>

#include "owners.h"
#include "system_function.h"

namespace vd {

const char* const kSuiteKeys[] = {
    "",
    "ResultLog",
    "Update",
    "Update\\ResultLog",
    "Alert",
    "SecurityNews",
    "SecurityNews\\HUB",
    "SecurityNews\\KDR",
    "SecurityNews\\TWL",
    "SecurityNews\\JYN",
    "SecurityNews\\DAW",
    "WoW",
    "Apps",
};
const size_t kSuiteKeyCount = sizeof(kSuiteKeys) / sizeof(kSuiteKeys[0]);

namespace {

bool IsRegistryLink(HKEY key) {
    DWORD type = 0;
    return RegQueryValueExA(key, "SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
           type == REG_LINK;
}

// Each level opened as itself, never as what a link names.
LONG OpenWithoutFollowing(HKEY root, const std::string& path, REGSAM access, RegKey* out) {
    RegKey current;
    HKEY parent = root;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('\\', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const bool last = slash == std::string::npos;
        RegKey next;
        const LONG status = RegOpenKeyExA(parent, name.c_str(), REG_OPTION_OPEN_LINK,
                                          last ? access : KEY_QUERY_VALUE, next.receive());
        if (status != ERROR_SUCCESS) return status;
        if (IsRegistryLink(next.get())) return ERROR_BAD_PATHNAME;
        current = std::move(next);
        parent = current.get();
        if (last) break;
        start = slash + 1;
    }
    *out = std::move(current);
    return ERROR_SUCCESS;
}

LONG DeleteValues(HKEY key) {
    for (;;) {
        char name[16384];
        DWORD length = sizeof(name);
        const LONG status = RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (status != ERROR_SUCCESS) return status;
        const LONG deleted = RegDeleteValueA(key, name);
        if (deleted != ERROR_SUCCESS) return deleted;
    }
}

// The open key itself goes (NtDeleteKey acts on the handle, so no name is
// looked up again); systems without it (Windows 9x) have no links either.
LONG DeleteOpenKey(HKEY root, const std::string& path, HKEY key) {
    using DeleteKey = LONG(NTAPI*)(HANDLE);
    using ToDosError = ULONG(NTAPI*)(LONG);
    static const auto deleteKey = SystemFunctionAs<DeleteKey>("ntdll.dll", "NtDeleteKey");
    static const auto toDosError = SystemFunctionAs<ToDosError>("ntdll.dll", "RtlNtStatusToDosError");
    if (deleteKey && toDosError) {
        const LONG status = deleteKey(key);
        return status == 0 ? ERROR_SUCCESS : LONG(toDosError(status));
    }
    return RegDeleteKeyA(root, path.c_str());
}

// Registry links directly below `key` go as links (their targets stay); a
// real subkey is left, so nothing below a user-writable key is walked.
LONG DeleteLinkSubkeys(HKEY key) {
    std::vector<std::string> links;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof(name);
        const LONG status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS) return status;
        RegKey sub;
        if (RegOpenKeyExA(key, name, REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, sub.receive()) == ERROR_SUCCESS &&
            IsRegistryLink(sub.get()))
            links.push_back(name);
    }
    for (const std::string& name : links) {
        RegKey link;
        LONG status = RegOpenKeyExA(key, name.c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE | DELETE, link.receive());
        if (status == ERROR_SUCCESS && IsRegistryLink(link.get())) status = DeleteOpenKey(key, name, link.get());
        if (status != ERROR_SUCCESS) return status;
    }
    return ERROR_SUCCESS;
}

// Everything below the open `key`, deepest first; links go as themselves.
LONG DeleteSubkeyTrees(HKEY key) {
    for (;;) {
        char name[256];
        DWORD length = sizeof(name);
        LONG status = RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (status != ERROR_SUCCESS) return status;
        RegKey sub;
        status = RegOpenKeyExA(key, name, REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | DELETE,
                               sub.receive());
        if (status == ERROR_SUCCESS && !IsRegistryLink(sub.get())) status = DeleteSubkeyTrees(sub.get());
        if (status == ERROR_SUCCESS) status = DeleteOpenKey(key, name, sub.get());
        if (status != ERROR_SUCCESS) return status;
    }
}

}  // namespace

LONG RemoveKeyTreeWithoutFollowing(HKEY root, const std::string& path) {
    RegKey key;
    LONG status = OpenWithoutFollowing(root, path, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | DELETE, &key);
    if (status == ERROR_SUCCESS) status = DeleteSubkeyTrees(key.get());
    return status == ERROR_SUCCESS ? DeleteOpenKey(root, path, key.get()) : status;
}

LONG RemoveKeyWithoutFollowing(HKEY root, const std::string& path) {
    RegKey key;
    LONG status =
        OpenWithoutFollowing(root, path, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS | DELETE, &key);
    if (status != ERROR_SUCCESS) return status;
    status = DeleteValues(key.get());
    if (status == ERROR_SUCCESS) status = DeleteLinkSubkeys(key.get());
    if (status != ERROR_SUCCESS) return status;
    DWORD subkeys = 0;
    status = RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return status;
    if (subkeys) return ERROR_DIR_NOT_EMPTY;
    return DeleteOpenKey(root, path, key.get());
}

}  // namespace vd
