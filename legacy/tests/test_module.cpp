// legacy_test_module.dll: uninstall descriptions for the tests under ids of
// their own (see test_module.rc), and a COM server entry whose
// unregistration is recorded in "<module path>.calls", with whether it ran
// inside a COM apartment.
#include <windows.h>
#include <objbase.h>

#include <cstring>

namespace {

HMODULE g_module = nullptr;

void Record(const char* line) {
    char path[MAX_PATH + 8];
    const DWORD length = GetModuleFileNameA(g_module, path, MAX_PATH);
    if (!length || length >= MAX_PATH) return;
    strcat(path, ".calls");
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
    WriteFile(file, "\r\n", 2, &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    // S_FALSE: the caller's apartment was already there.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Record(hr == S_FALSE ? "DllUnregisterServer in apartment" : "DllUnregisterServer without apartment");
    if (SUCCEEDED(hr)) CoUninitialize();
    return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}
