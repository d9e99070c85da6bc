#pragma once
// For the recording stand-ins and sample modules of tests and demos: one line
// appended to "<the module's long path><suffix>" (the module may have been
// loaded by its short name). Header-only, so modules that link nothing of the
// suite can use it.
#include <windows.h>

#include <string.h>

namespace vd::testing {

inline void AppendCallRecord(HMODULE module, const char* suffix, const char* text) {
    char loaded[MAX_PATH], path[MAX_PATH + 16];
    const DWORD length = GetModuleFileNameA(module, loaded, sizeof(loaded));
    if (!length || length >= sizeof(loaded)) return;
    const DWORD longLength = GetLongPathNameA(loaded, path, MAX_PATH);
    if (!longLength || longLength >= MAX_PATH || strlen(suffix) >= 16) return;
    strcat(path, suffix);
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    WriteFile(file, "\r\n", 2, &written, nullptr);
    CloseHandle(file);
}

}  // namespace vd::testing
