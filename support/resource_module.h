#pragma once
// The suite's resource module "BnRes.dll": every user-visible text (a message
// table addressed by number), icons, pictures and dialog templates.
#include <windows.h>

#include <string>

namespace vd {

extern const char kResourceModuleName[];  // "BnRes.dll"

// Finds the server file of a COM class under HKEY_CLASSES_ROOT: the class
// with or without braces, InprocServer32 first, then LocalServer32; the
// default value as stored. True when found; out is emptied otherwise.
bool ServerPathOfClass(const char* clsid, char* out, DWORD capacity);

// The program or DLL a class runs from, as the agent starts and checks it:
// the first of InprocServer32 and LocalServer32 whose default value is a
// non-empty text of at most 519 characters, expanded when it holds "%".
// Empty when neither key gives one.
std::string RegisteredServerFile(const char* clsid);

class ResourceModule {
public:
    ResourceModule() = default;
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;
    ~ResourceModule();

    // Loads `name` (or "BnRes.dll") from the running program's folder. With
    // keep false the module is freed at once but its path is remembered, and
    // later lookups load it for the moment. 1 on success, 0 (see lastError).
    int LoadNextToProgram(const char* name, bool keep);
    // The same from the folder of a COM class's server.
    int LoadNextToClass(const char* clsid, bool keep);

    // Characters written (0 = no text; out is emptied first). inserts are the
    // %1, %2 ... values, or null to leave inserts as they stand.
    DWORD FormatModuleMessage(DWORD id, char* out, DWORD capacity, const DWORD_PTR* inserts) const;
    HANDLE LoadModuleImage(UINT id, UINT type, int width, int height, UINT flags) const;

    HMODULE module() const { return module_; }
    const char* path() const { return path_; }
    DWORD lastError() const { return lastError_; }

private:
    int LoadFromDirectory(const char* directory, const char* name, bool keep);

    HMODULE module_ = nullptr;
    char path_[MAX_PATH] = "";
    DWORD lastError_ = 0;
};

}  // namespace vd
