// A stand-in for the legacy library "vdback.dll" in tests: reports kinds 1 and
// 2 as present, records each DHUninstallAgent call, with the current
// directory at load time, in "<its own path>.calls", and each load in
// "<its own path>.loads".
#include <windows.h>

#include <string.h>

namespace {

HMODULE g_module = nullptr;
char g_loadDirectory[MAX_PATH] = "";

void Record(const char* text, const char* suffix = ".calls") {
    char path[MAX_PATH + 8];
    const DWORD n = GetModuleFileNameA(g_module, path, MAX_PATH);
    if (!n || n >= MAX_PATH) return;
    strcat(path, suffix);
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    WriteFile(file, "\r\n", 2, &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" int WINAPI DHGetAppVersion(unsigned kind) { return kind == 1 || kind == 2 ? 1 : 0; }

extern "C" int WINAPI DHUninstallAgent() {
    Record(g_loadDirectory);
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        GetCurrentDirectoryA(sizeof(g_loadDirectory), g_loadDirectory);
        Record("loaded", ".loads");
    }
    return TRUE;
}
