// VdBenchTray.exe: the baseline of the agent's start and footprint. A program
// that registers a window class, creates a hidden window and adds one tray
// icon with the agent's id, then waits in its message loop until WM_CLOSE.
// Built a second time as VdBenchTrayXml.exe, which first reads the
// definition file named by its argument with the XML document class, as the
// agent must before its icon: what that alone costs.
#include <windows.h>
#include <shellapi.h>

#include "bench_tray.h"
#ifdef VD_BENCH_READ_XML
#include <string>

#include "adf/adf.h"
#include "support/owners.h"
#include "support/wide_text.h"
#endif

namespace {

NOTIFYICONDATAA IconData(HWND window) {
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = vd::bench::kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_APP;
    data.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    lstrcpynA(data.szTip, "minimal tray program", sizeof(data.szTip));
    return data;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE: {
            NOTIFYICONDATAA data = IconData(window);
            Shell_NotifyIconA(NIM_DELETE, &data);
            DestroyWindow(window);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

#ifdef VD_BENCH_READ_XML
bool ReadOneDefinition(const char* path) {
    vd::ComPtr<IXMLDocument> document;
    if (FAILED(CoCreateInstance(CLSID_XMLDocument, nullptr, CLSCTX_ALL, IID_IXMLDocument, document.receiveVoid())))
        return false;
    vd::Bstr url(SysAllocString(vd::Widen((std::string("file://") + path).c_str()).c_str()));
    vd::ComPtr<IXMLElement> root;
    return url && SUCCEEDED(document->put_URL(url.get())) && SUCCEEDED(document->get_root(root.receive())) && root;
}
#endif

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
#ifdef VD_BENCH_READ_XML
    vd::ComApartment apartment;
    if (__argc != 2 || !ReadOneDefinition(__argv[1])) return 1;
#endif
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = vd::bench::kMinimalTrayClass;
    if (!RegisterClassA(&windowClass)) return 1;
    HWND window = CreateWindowA(vd::bench::kMinimalTrayClass, vd::bench::kMinimalTrayClass, WS_OVERLAPPEDWINDOW, 0,
                                0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    NOTIFYICONDATAA data = IconData(window);
    if (!Shell_NotifyIconA(NIM_ADD, &data)) return 1;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
