// VdDialogPoke.exe: clicks a control of a dialog another program shows, for
// the demo and screenshots.
//   VdDialogPoke "<dialog title>" <control id> [<control id to click>...]
//   VdDialogPoke --close <window class>
//   VdDialogPoke --escape <window class>
// Waits up to 10 s for a visible top-level window of that title ("*": any
// title) that has the control, then clicks each further control in turn: a skinned push button
// gets its command (it lets go of a click when the pointer is elsewhere),
// any other button a BM_CLICK. With --close, waits as long for a visible
// top-level window of that class and closes that one window (WM_CLOSE), so a
// script ends the program it started without touching others of the same
// name. With --escape, presses Esc on that window instead, as a user
// dismisses an alert (which takes no WM_CLOSE). Exit code 0 when the window
// was found.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "interfaces/vduilib.h"

namespace {

struct Find {
    const char* title;
    int control;
    HWND found;
};

BOOL CALLBACK Match(HWND window, LPARAM context) {
    auto* find = reinterpret_cast<Find*>(context);
    char title[256] = "";
    GetWindowTextA(window, title, sizeof(title));
    const bool titleMatches = strcmp(find->title, "*") == 0 || strcmp(title, find->title) == 0;
    if (IsWindowVisible(window) && titleMatches && GetDlgItem(window, find->control)) {
        find->found = window;
        return FALSE;
    }
    return TRUE;
}

void Click(HWND dialog, int control) {
    HWND button = GetDlgItem(dialog, control);
    char className[32] = "";
    GetClassNameA(button, className, sizeof(className));
    if (strcmp(className, VDUI_BUTTON_CLASS) == 0)
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    else
        PostMessageA(button, BM_CLICK, 0, 0);
    Sleep(200);  // the dialog takes each click before the next
}

}  // namespace

HWND WaitForVisibleWindowOfClass(const char* className) {
    for (int i = 0; i < 100; ++i) {
        for (HWND window = FindWindowExA(nullptr, nullptr, className, nullptr); window;
             window = FindWindowExA(nullptr, window, className, nullptr))
            if (IsWindowVisible(window)) return window;
        Sleep(100);
    }
    return nullptr;
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    if (strcmp(argv[1], "--close") == 0) {
        HWND window = WaitForVisibleWindowOfClass(argv[2]);
        return window && PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (strcmp(argv[1], "--escape") == 0) {
        HWND window = WaitForVisibleWindowOfClass(argv[2]);
        return window && PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1) ? 0 : 1;
    }
    Find find{argv[1], atoi(argv[2]), nullptr};
    for (int i = 0; i < 100 && !find.found; ++i) {
        EnumWindows(Match, reinterpret_cast<LPARAM>(&find));
        if (!find.found) Sleep(100);
    }
    if (!find.found) return 1;
    for (int i = 3; i < argc; ++i) Click(find.found, atoi(argv[i]));
    return 0;
}
