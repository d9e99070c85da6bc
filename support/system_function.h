#pragma once
// Functions that the suite binds at run time: those older Windows versions
// lack (the caller then takes its fallback) and those bound late by design.
// The DLL is loaded from the system folder only, and kept loaded for the
// process's lifetime, so a pointer once found stays valid. Header only: the
// UI library, which links nothing of the suite, uses it too.
#include <windows.h>

#include <cstdio>

namespace vd {

// The DLL `dll` ("name.dll") of the system folder, by its full path: a bare
// name would also find a planted copy in the current folder. Null when it is
// missing.
inline HMODULE LoadSystemLibrary(const char* dll) {
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, sizeof(path));
    if (!length || length >= sizeof(path)) return nullptr;
    const size_t room = sizeof(path) - length;
    if (snprintf(path + length, room, "\\%s", dll) >= int(room)) return nullptr;
    return LoadLibraryA(path);
}

// The export `name` of the system DLL `dll`; null when either is missing.
inline FARPROC SystemFunction(const char* dll, const char* name) {
    HMODULE module = LoadSystemLibrary(dll);  // never freed, see above
    return module ? GetProcAddress(module, name) : nullptr;
}

template <typename Function>
Function SystemFunctionAs(const char* dll, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(SystemFunction(dll, name)));
}

}  // namespace vd
