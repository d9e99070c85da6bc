// VdStartupPoke: waits for the agent's start-up screens so scripts can
// photograph them, and ends the welcome wizard.
//   /splash   until the splash screen shows its last row
//   /wizard   until the welcome wizard shows
//   /finish   clicks the wizard's forward button until the wizard is gone
// Prints the screen rectangle of the window found ("x y width height") and
// exits 0; 1 when nothing came within 60 s.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "interfaces/splash_screen.h"
#include "interfaces/welcome_pages.h"

namespace {

constexpr DWORD kTimeoutMs = 60000;

BOOL CALLBACK FindSplash(HWND window, LPARAM found) {
    HWND last = GetDlgItem(window, VD_SPLASH_PICTURE_GXE);
    if (!IsWindowVisible(window) || !GetDlgItem(window, VD_SPLASH_TITLE) || !last || !IsWindowVisible(last))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

HWND SplashWithAllRows() {
    HWND found = nullptr;
    EnumWindows(FindSplash, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND VisibleWizard() {
    HWND wizard = FindWindowA(VDWOW_WINDOW_CLASS, nullptr);
    return wizard && IsWindowVisible(wizard) ? wizard : nullptr;
}

template <typename Find>
HWND WaitFor(Find find) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kTimeoutMs) {
        if (HWND window = find()) return window;
        Sleep(100);
    }
    return nullptr;
}

// The skinned buttons act only when the cursor is over them.
void Click(HWND button) {
    RECT rect;
    GetWindowRect(button, &rect);
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    Sleep(200);
    SendMessageA(button, BM_CLICK, 0, 0);
}

bool Finish(HWND wizard) {
    const DWORD start = GetTickCount();
    while (IsWindow(wizard) && GetTickCount() - start < kTimeoutMs) {
        HWND forward = GetDlgItem(wizard, VDWOW_BUTTON_FINISH);
        if (!forward) forward = GetDlgItem(wizard, VDWOW_BUTTON_NEXT);
        if (forward) Click(forward);
        Sleep(300);
    }
    return !IsWindow(wizard);
}

}  // namespace

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "";
    HWND window = nullptr;
    if (_stricmp(what, "/splash") == 0) window = WaitFor(SplashWithAllRows);
    else if (_stricmp(what, "/wizard") == 0 || _stricmp(what, "/finish") == 0) window = WaitFor(VisibleWizard);
    if (!window) return 1;
    RECT rect;
    GetWindowRect(window, &rect);
    printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (_stricmp(what, "/finish") == 0) return Finish(window) ? 0 : 1;
    return 0;
}
