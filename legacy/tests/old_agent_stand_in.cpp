// VdOldAgentStandIn.exe: shows the previous agent's window until its quit
// message arrives (or for at most two minutes, so a failed test leaves
// nothing running).
#include "legacy/tests/old_agent_stand_in.h"

namespace {

constexpr UINT kLifetimeMs = 120000;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == vd::legacy::testing::kOldAgentQuitMessage || message == WM_TIMER) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    using vd::legacy::testing::kOldAgentWindow;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kOldAgentWindow;
    if (!RegisterClassA(&windowClass)) return 1;
    HWND window = CreateWindowA(kOldAgentWindow, kOldAgentWindow, WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                instance, nullptr);
    if (!window) return 1;
    SetTimer(window, 1, kLifetimeMs, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}
