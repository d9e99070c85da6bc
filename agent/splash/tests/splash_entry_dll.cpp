// A DLL entry for splash launch lines: run through the system's DLL runner,
// "ShowTestSplash" appends its argument text to "<dll path>.calls"; loading
// the DLL normally (its entry point running) appends "attach" to
// "<dll path>.attach", so a test sees whether validation ran its code.
#include <windows.h>

#include <string.h>

namespace {

HMODULE g_module = nullptr;

void Append(const char* suffix, const char* text) {
    char path[MAX_PATH + 16];
    const DWORD length = GetModuleFileNameA(g_module, path, MAX_PATH);
    if (!length || length >= MAX_PATH) return;
    strcat(path, suffix);
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    WriteFile(file, "\r\n", 2, &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = module;
        Append(".attach", "attach");
    }
    return TRUE;
}

extern "C" void CALLBACK ShowTestSplash(HWND, HINSTANCE, LPSTR arguments, int) {
    Append(".calls", arguments && *arguments ? arguments : "ShowTestSplash");
}
