#include "outside/common/local_server.h"

#include <atomic>
#include <cstring>

#include "support/com_server.h"
#include "support/owners.h"

namespace vd::stand_in {

namespace {

std::atomic<long> g_locks{0};
DWORD g_mainThread = 0;
DWORD g_classCookie = 0;

constexpr UINT kLastUnlock = WM_APP + 1;
constexpr UINT kIdleTimeoutMs = 60000;
constexpr UINT kLingerMs = 2000;

// The program's own type library, registered (with its interfaces) or removed.
HRESULT RegisterOwnTypeLibrary(bool add) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (!length || length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW);
    ComApartment apartment;
    ComPtr<ITypeLib> library;
    HRESULT hr = LoadTypeLibEx(path, add ? REGKIND_REGISTER : REGKIND_NONE, library.receive());
    if (FAILED(hr) || add) return hr;
    TLIBATTR* attributes = nullptr;
    if (FAILED(hr = library->GetLibAttr(&attributes))) return hr;
    hr = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                           attributes->syskind);
    library->ReleaseTLibAttr(attributes);
    return hr;
}

}  // namespace

HRESULT RegisterLocalServer(const char* classText, const char* displayName, bool add) {
    const ClassRegistration entry = {classText, displayName, nullptr, nullptr, nullptr, nullptr, nullptr};
    if (!add) return UnregisterClass(entry);
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (!length || length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW);
    return vd::RegisterLocalServer(entry, path);
}

void LockServer() {
    ++g_locks;
}

void UnlockServer() {
    if (--g_locks == 0) PostThreadMessageA(g_mainThread, kLastUnlock, 0, 0);
}

int ServeClassObject(REFCLSID clsid, IUnknown* classObject) {
    g_mainThread = GetCurrentThreadId();
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists before anyone posts
    HRESULT hr = CoRegisterClassObject(clsid, classObject, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &g_classCookie);
    if (FAILED(hr)) return 1;
    // One timer decides the end: the idle time at start, then a short linger
    // after each last unlock, since a client holding the class object may
    // create its next object right after releasing the previous one.
    UINT_PTR timer = SetTimer(nullptr, 0, kIdleTimeoutMs, nullptr);
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && msg.message == kLastUnlock) {
            if (timer) KillTimer(nullptr, timer);
            timer = SetTimer(nullptr, 0, kLingerMs, nullptr);
            continue;
        }
        if (msg.hwnd == nullptr && msg.message == WM_TIMER && msg.wParam == timer) {
            KillTimer(nullptr, timer);
            timer = 0;
            if (g_locks == 0) break;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    CoRevokeClassObject(g_classCookie);
    // Calls that arrived between the decision and the revocation are served
    // before the apartment goes.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    return 0;
}

int RunLocalServerProgram(const char* classText, REFCLSID clsid, const char* displayName,
                          IUnknown* (*makeClassObject)(), bool typeLibrary) {
    for (int i = 1; i < __argc; ++i) {
        const char* option = OptionOf(__argv[i]);
        if (!option) continue;
        const bool add = !lstrcmpiA(option, "RegServer");
        if (!add && lstrcmpiA(option, "UnregServer")) continue;
        HRESULT hr = RegisterLocalServer(classText, add ? displayName : "", add);
        if (SUCCEEDED(hr) && typeLibrary) hr = RegisterOwnTypeLibrary(add);
        return int(hr);
    }
    ComApartment apartment;
    if (FAILED(apartment.result())) return 1;
    return ServeClassObject(clsid, makeClassObject());
}

const char* OptionOf(const char* argument) {
    const char* dash = strpbrk(argument, "-/");
    return dash == argument ? dash + 1 : nullptr;
}

}  // namespace vd::stand_in
