// VdSampleApp.exe: the sample application's local server.
//   /RegServer, /UnregServer   register or remove its COM class
//   /IconState:N               tell the running instance to switch its icon state
//   (none) or -Embedding       run: serve the class until Shutdown or WM_CLOSE
#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/com_server.h"
#include "support/keyed_object.h"
#include "support/owners.h"
#include "sample_object.h"
#include "interfaces/suite_classes.h"

namespace {

constexpr char kWindowClass[] = "VdSampleApp_Window";
constexpr UINT kSetIconStateMessage = WM_APP + 1;  // wParam = the new state

const char* OptionOf(const char* argument) {
    const char* dash = strpbrk(argument, "-/");
    return dash ? dash + 1 : nullptr;
}

const vd::ClassRegistration kSampleClass = {vd::kSampleAppClassText, "Vandrel Sample Tool", nullptr, nullptr,
                                            nullptr, nullptr, nullptr};

HRESULT RegisterSampleClass(bool add) {
    if (!add) return vd::UnregisterClass(kSampleClass);
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (!length || length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME);
    return vd::RegisterLocalServer(kSampleClass, path);
}

// Passes the state to the running instance; 1 when none runs.
int SendIconState(const char* value) {
    HWND window = FindWindowA(kWindowClass, nullptr);
    if (!window) return 1;
    return PostMessageA(window, kSetIconStateMessage, WPARAM(atol(value)), 0) ? 0 : 1;
}

// Tells the agent at once, as a real application would, instead of waiting
// for the agent's next poll.
void NotifyAgent(LONG state) {
    vd::ComPtr<IAgentNotify> agent;
    if (SUCCEEDED(vd::GetRunningKeyedObject(vd::kAgentClassId, IID_IAgentNotify, agent.receiveVoid())))
        agent->SetIconState(vd::sample::kDisplayName, state);
}

vd::sample::SampleObject* g_object = nullptr;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kSetIconStateMessage:
            if (g_object) g_object->SetIconState(LONG(wParam));
            NotifyAgent(LONG(wParam));
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateHiddenWindow(HINSTANCE instance) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassA(&wc)) return nullptr;
    return CreateWindowA(kWindowClass, "Vandrel Sample Tool", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                         nullptr, nullptr, instance, nullptr);
}

// Class object and running object table entry for the life of the loop.
int Serve(HINSTANCE instance) {
    if (FindWindowA(kWindowClass, nullptr)) return 0;  // one instance serves everyone
    vd::ComApartment com;
    if (FAILED(com.result())) return 1;
    HWND window = CreateHiddenWindow(instance);
    if (!window) return 1;
    vd::sample::SampleObject object(window);
    g_object = &object;
    IUnknown* self = static_cast<IKeyedClassFactory*>(&object);
    DWORD classCookie = 0;
    HRESULT hr = CoRegisterClassObject(vd::kSampleAppClassId, self, CLSCTX_LOCAL_SERVER,
                                       REGCLS_MULTIPLEUSE, &classCookie);
    if (FAILED(hr)) return 1;
    vd::ComPtr<IRunningObjectTable> table;
    vd::ComPtr<IMoniker> moniker;
    DWORD tableCookie = 0;
    if (SUCCEEDED(GetRunningObjectTable(0, table.receive())) &&
        SUCCEEDED(CreateClassMoniker(vd::kSampleAppClassId, moniker.receive())))
        table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, self, moniker.get(), &tableCookie);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (tableCookie) table->Revoke(tableCookie);
    CoRevokeClassObject(classCookie);
    g_object = nullptr;
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    for (int i = 1; i < __argc; ++i) {
        const char* option = OptionOf(__argv[i]);
        if (!option) continue;
        if (!lstrcmpiA(option, "RegServer")) return int(RegisterSampleClass(true));
        if (!lstrcmpiA(option, "UnregServer")) return int(RegisterSampleClass(false));
        if (!strnicmp(option, "IconState:", 10)) return SendIconState(option + 10);
    }
    return Serve(instance);
}
