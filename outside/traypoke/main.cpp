// VdTrayPoke.exe: acts on the running agent's tray icon the way the shell
// does, for the demo and screenshots.
//   /menu            right click: the agent opens its popup menu
//   /menu:N          then opens the submenu of the Nth entry (keyboard; a
//                    negative N counts from the end, -1 being the exit entry)
//   /dblclick        double click
// Exit code 0 when the agent's window was found.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT kTrayCallbackMessage = WM_USER + 100;

void PressKey(WORD key) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
    Sleep(100);  // the menu's own loop reads each key before the next arrives
}

// Waits (bounded) for a popup menu window to appear.
bool WaitForMenu() {
    for (int i = 0; i < 100; ++i) {
        if (FindWindowA("#32768", nullptr)) return true;
        Sleep(50);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    HWND agent = FindWindowA("VdAgent_Main_Hidden_Window", "VdAgent_Main_Hidden_Window");
    if (!agent) return 1;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i] + (argv[i][0] == '/' || argv[i][0] == '-');
        if (!strcmp(option, "dblclick")) {
            PostMessageA(agent, kTrayCallbackMessage, 786, WM_LBUTTONDBLCLK);
        } else if (!strncmp(option, "menu", 4)) {
            // The menu opens at the cursor: put it where the notification area is.
            SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 24, GetSystemMetrics(SM_CYSCREEN) - 12);
            PostMessageA(agent, kTrayCallbackMessage, 786, WM_RBUTTONUP);
            if (option[4] == ':' && WaitForMenu()) {
                const int n = atoi(option + 5);
                for (int i = 0; i < abs(n); ++i) PressKey(n > 0 ? VK_DOWN : VK_UP);
                PressKey(VK_RIGHT);
            }
        }
    }
    return 0;
}
