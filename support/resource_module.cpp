#include "resource_module.h"

#include <cstdio>
#include <cstring>

#include "owners.h"

namespace vd {

const char kResourceModuleName[] = "BnRes.dll";

bool ServerPathOfClass(const char* clsid, char* out, DWORD capacity) {
    if (!out || !capacity) return false;
    out[0] = '\0';
    if (!clsid || !*clsid) return false;
    const char* format = clsid[0] == '{' ? "CLSID\\%s\\%s" : "CLSID\\{%s}\\%s";
    for (const char* server : {"InprocServer32", "LocalServer32"}) {
        char path[MAX_PATH];
        snprintf(path, sizeof(path), format, clsid, server);
        RegKey key;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS)
            continue;
        DWORD size = capacity;
        if (RegQueryValueExA(key.get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(out), &size) ==
            ERROR_SUCCESS) {
            out[capacity - 1] = '\0';
            return true;
        }
        out[0] = '\0';
        return false;
    }
    return false;
}

std::string RegisteredServerFile(const char* clsid) {
    if (!clsid || !*clsid) return std::string();
    const char* format = clsid[0] == '{' ? "CLSID\\%s\\%s" : "CLSID\\{%s}\\%s";
    constexpr DWORD kServerChars = 519;
    for (const char* kind : {"InprocServer32", "LocalServer32"}) {
        char path[MAX_PATH];
        snprintf(path, sizeof(path), format, clsid, kind);
        RegKey key;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS) continue;
        // A key without a readable default value names no server: the next kind may.
        char value[kServerChars + 1] = "";
        DWORD size = kServerChars;
        DWORD type = 0;
        if (RegQueryValueExA(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
                ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            continue;
        value[size < sizeof(value) ? size : kServerChars] = '\0';
        if (!value[0]) continue;
        if (!strchr(value, '%')) return value;
        char expanded[kServerChars + 1] = "";
        const DWORD n = ExpandEnvironmentStringsA(value, expanded, sizeof(expanded));
        return n && n <= sizeof(expanded) ? expanded : "";
    }
    return std::string();
}

ResourceModule::~ResourceModule() {
    if (module_) FreeLibrary(module_);
}

int ResourceModule::LoadFromDirectory(const char* directory, const char* name, bool keep) {
    snprintf(path_, sizeof(path_), "%s\\%s", directory, name ? name : kResourceModuleName);
    if (module_) {
        FreeLibrary(module_);
        module_ = nullptr;
    }
    HMODULE loaded = LoadLibraryA(path_);
    if (!loaded) {
        lastError_ = GetLastError();
        return 0;
    }
    if (keep)
        module_ = loaded;
    else
        FreeLibrary(loaded);
    return 1;
}

int ResourceModule::LoadNextToProgram(const char* name, bool keep) {
    char directory[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, directory, sizeof(directory));
    if (!length || length >= sizeof(directory)) {
        lastError_ = GetLastError();
        return 0;
    }
    if (char* slash = strrchr(directory, '\\')) *slash = '\0';
    return LoadFromDirectory(directory, name, keep);
}

int ResourceModule::LoadNextToClass(const char* clsid, bool keep) {
    char server[MAX_PATH];
    if (!ServerPathOfClass(clsid, server, sizeof(server))) {
        lastError_ = ERROR_FILE_NOT_FOUND;
        return 0;
    }
    if (char* slash = strrchr(server, '\\')) *slash = '\0';
    return LoadFromDirectory(server, nullptr, keep);
}

namespace {

// The kept module, or one loaded for the length of a lookup.
class ModuleForLookup {
public:
    ModuleForLookup(HMODULE kept, const char* path)
        : temporary_(kept ? nullptr : LoadLibraryExA(path, nullptr, 0)),
          module_(kept ? kept : temporary_.get()) {}
    HMODULE get() const { return module_; }

private:
    Library temporary_;
    HMODULE module_;
};

}  // namespace

DWORD ResourceModule::FormatModuleMessage(DWORD id, char* out, DWORD capacity,
                                          const DWORD_PTR* inserts) const {
    if (!out || !capacity) return 0;
    out[0] = '\0';
    ModuleForLookup lookup(module_, path_);
    if (!lookup.get()) return 0;
    DWORD flags = FORMAT_MESSAGE_FROM_HMODULE;
    flags |= inserts ? FORMAT_MESSAGE_ARGUMENT_ARRAY : FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD written = FormatMessageA(flags, lookup.get(), id, 0, out, capacity,
                                         reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(inserts)));
    DWORD length = written;
    // Message-table texts end with a line break; callers put them in captions and tips.
    while (length && (out[length - 1] == '\n' || out[length - 1] == '\r')) --length;
    out[length] = '\0';
    return length;
}

HANDLE ResourceModule::LoadModuleImage(UINT id, UINT type, int width, int height, UINT flags) const {
    ModuleForLookup lookup(module_, path_);
    if (!lookup.get()) return nullptr;
    return LoadImageA(lookup.get(), MAKEINTRESOURCEA(id), type, width, height, flags);
}

}  // namespace vd
