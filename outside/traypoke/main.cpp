// VdTrayPoke.exe: acts on the running agent's tray icon the way the shell
// does, for the demo and screenshots.
//   /menu            right click: the agent opens its popup menu
//   /menu:N          then opens the submenu of the Nth entry (keyboard; a
//                    negative N counts from the end, -1 being the exit entry)
//   /enter           presses Enter: chooses the selected menu entry
//   /dblclick        double click
//   /exit            the menu's exit command, its question answered Yes;
//                    waits (bounded) until the agent has ended
//   /menus:N         N times: opens the popup and the submenu of its
//                    second-last entry (an application's: the agent asks its
//                    handler for the item states), then closes both; prints
//                    each opening that had to be made again or failed
//   /notify:N        N notifications through the agent's IAgentNotify, as the
//                    applications send them, in turn: attention and normal icon
//                    state of APP (default "Sample Tool"), customization
//                    changed, refresh; /app:APP names the application
//   /icon            exit code 3 unless the shell holds the agent's icon
//   /size            after /menu: prints the open menu's size (WIDTHxHEIGHT)
//                    and closes it (exit code 4 when no menu opened)
//   /refresh         asks the agent, as an installed application does, to
//                    rebuild its menu (exit code 5 when the agent refused)
// Exit code 0 when the agent's window was found (and, with /exit, the agent
// ended); 3 when a menu did not open or close, or a notification failed.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/keyed_object.h"
#include "support/owners.h"
#include "interfaces/agent_window.h"
#include "interfaces/suite_classes.h"
#include "vdagent.h"

namespace {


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

// The visible message box among a thread's windows.
BOOL CALLBACK FindPrompt(HWND window, LPARAM found) {
    char className[16] = "";
    GetClassNameA(window, className, sizeof(className));
    if (strcmp(className, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Command 102 asks "exit?" in a message box of the thread that owns the
// agent's window.
bool ExitAgent(HWND agent) {
    DWORD processId = 0;
    const DWORD thread = GetWindowThreadProcessId(agent, &processId);
    vd::Handle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!process) return false;
    PostMessageA(agent, WM_COMMAND, 102, 0);
    HWND box = nullptr;
    for (int i = 0; i < 100 && !box; ++i) {
        EnumThreadWindows(thread, FindPrompt, reinterpret_cast<LPARAM>(&box));
        if (!box) Sleep(50);
    }
    if (box) PostMessageA(box, WM_COMMAND, IDYES, 0);
    return box && WaitForSingleObject(process.get(), 15000) == WAIT_OBJECT_0;
}

BOOL CALLBACK CountMenu(HWND window, LPARAM count) {
    char className[16] = "";
    GetClassNameA(window, className, sizeof(className));
    if (strcmp(className, "#32768") == 0 && IsWindowVisible(window)) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int VisibleMenus() {
    int count = 0;
    EnumWindows(CountMenu, reinterpret_cast<LPARAM>(&count));
    return count;
}

bool WaitForMenus(int count) {
    for (int i = 0; i < 500; ++i) {
        if (VisibleMenus() == count) return true;
        Sleep(10);
    }
    return false;
}

// Keys go to the menu's own loop (the agent's thread) as posted messages,
// so the openings need neither the foreground nor a pause per key.
void PostKeys(std::initializer_list<WORD> keys) {
    HWND menu = FindWindowA("#32768", nullptr);
    for (WORD key : keys) PostMessageA(menu, WM_KEYDOWN, key, 0);
}

// Opens the popup and the submenu of its second-last entry, then closes
// both; what did not happen, or nullptr.
const char* OpenAndCloseMenu(HWND agent) {
    PostMessageA(agent, vd::agent::WM_AGENT_TRAY, vd::agent::kAgentTrayIconId, WM_RBUTTONUP);
    const char* missing = WaitForMenus(1) ? nullptr : "no popup";
    if (!missing) {
        PostKeys({VK_UP, VK_UP, VK_RIGHT});
        if (!WaitForMenus(2)) missing = "no submenu";
    }
    // Each Escape closes one level.
    for (int shown = VisibleMenus(), i = 0; shown > 0 && i < 5; ++i) {
        PostKeys({VK_ESCAPE});
        WaitForMenus(shown - 1);
        shown = VisibleMenus();
    }
    if (!missing && VisibleMenus() > 0) missing = "a menu still shown";
    return missing;
}

// Wine's table of window and menu handles can lose a menu created on one
// thread while another thread destroys a window (the agent's definition
// loads make and destroy one each): the popup or its submenu then fails to
// show, and the user opens the menu again.
bool OpenAndCloseMenus(HWND agent, long times) {
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 24, GetSystemMetrics(SM_CYSCREEN) - 12);
    long failed = 0;
    for (long n = 0; n < times; ++n) {
        const char* missing = OpenAndCloseMenu(agent);
        if (missing && VisibleMenus() == 0) {
            fprintf(stderr, "VdTrayPoke: menu opening %ld: %s, opened again\n", n + 1, missing);
            missing = OpenAndCloseMenu(agent);
        }
        if (missing) {
            fprintf(stderr, "VdTrayPoke: menu opening %ld: %s\n", n + 1, missing);
            ++failed;
        }
    }
    if (failed) fprintf(stderr, "VdTrayPoke: %ld of %ld menu openings failed\n", failed, times);
    return failed == 0;
}

bool Notify(long times, const std::wstring& app) {
    vd::ComApartment com;
    vd::ComPtr<IAgentNotify> agent;
    if (FAILED(com.result()) ||
        FAILED(vd::GetRunningKeyedObject(vd::kAgentClassId, IID_IAgentNotify, agent.receiveVoid())))
        return false;
    long failed = 0;
    for (long n = 0; n < times; ++n) {
        HRESULT hr = S_OK;
        switch (n % 4) {
            case 0: hr = agent->SetIconState(app.c_str(), 2); break;
            case 1: hr = agent->SetIconState(app.c_str(), 1); break;
            case 2: hr = agent->CustomizationChanged(); break;
            case 3: hr = agent->Refresh(); break;
        }
        if (FAILED(hr)) ++failed;
    }
    if (failed) fprintf(stderr, "VdTrayPoke: %ld of %ld notifications failed\n", failed, times);
    return failed == 0;
}

std::wstring Wide(const char* text) {
    wchar_t wide[256] = L"";
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 256);
    return wide;
}

// A change request without fields succeeds only for an icon the shell holds.
bool IconShown(HWND agent) {
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof(data);
    data.hWnd = agent;
    data.uID = vd::agent::kAgentTrayIconId;
    return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

// The menu's entries live in the agent's process, out of reach of another
// one under Wine; the popup's size tells the entries and their texts apart.
bool PrintMenuSize() {
    if (!WaitForMenu()) return false;
    Sleep(200);  // the popup is sized before it shows
    RECT place = {};
    GetWindowRect(FindWindowA("#32768", nullptr), &place);
    printf("%ldx%ld\n", long(place.right - place.left), long(place.bottom - place.top));
    fflush(stdout);
    PressKey(VK_ESCAPE);
    return true;
}

bool AskForRebuild() {
    vd::ComApartment apartment;
    vd::ComPtr<IAgentNotify> agent;
    return SUCCEEDED(vd::GetRunningKeyedObject(vd::kAgentClassId, IID_IAgentNotify, agent.receiveVoid())) &&
           SUCCEEDED(agent->Refresh());
}

}  // namespace

int main(int argc, char** argv) {
    HWND agent = FindWindowA(vd::agent::kAgentWindowClass, vd::agent::kAgentWindowClass);
    if (!agent) return 1;
    std::wstring app = L"Sample Tool";
    int result = 0;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i] + (argv[i][0] == '/' || argv[i][0] == '-');
        if (!strncmp(option, "app:", 4)) {
            app = Wide(option + 4);
        } else if (!strncmp(option, "notify:", 7)) {
            if (!Notify(atol(option + 7), app)) result = 3;
        } else if (!strncmp(option, "menus:", 6)) {
            if (!OpenAndCloseMenus(agent, atol(option + 6))) result = 3;
        } else if (!strcmp(option, "exit")) {
            if (!ExitAgent(agent)) return 2;
        } else if (!strcmp(option, "enter")) {
            PressKey(VK_RETURN);
        } else if (!strcmp(option, "icon")) {
            if (!IconShown(agent)) return 3;
        } else if (!strcmp(option, "size")) {
            if (!PrintMenuSize()) return 4;
        } else if (!strcmp(option, "refresh")) {
            if (!AskForRebuild()) return 5;
        } else if (!strcmp(option, "dblclick")) {
            PostMessageA(agent, vd::agent::WM_AGENT_TRAY, vd::agent::kAgentTrayIconId, WM_LBUTTONDBLCLK);
        } else if (!strncmp(option, "menu", 4)) {
            // The menu opens at the cursor: put it where the notification area is.
            SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 24, GetSystemMetrics(SM_CYSCREEN) - 12);
            PostMessageA(agent, vd::agent::WM_AGENT_TRAY, vd::agent::kAgentTrayIconId, WM_RBUTTONUP);
            if (option[4] == ':' && WaitForMenu()) {
                const int n = atoi(option + 5);
                for (int i = 0; i < abs(n); ++i) PressKey(n > 0 ? VK_DOWN : VK_UP);
                PressKey(VK_RIGHT);
            }
        }
    }
    return result;
}
