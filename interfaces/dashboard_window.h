#pragma once
// VdDash.exe's protocol between its instances and with its page: the names of
// the single-instance mutex and the main window, the command record a second
// start hands over with WM_COPYDATA, and the private messages of the main
// window. Any process can post to that window, so every message is only a
// doorbell: its records wait in a queue the program owns.
#include <windows.h>

namespace vd {

// The single-instance mutex, the main window's class and its title.
constexpr char kDashboardInstanceName[] = "2791CE51-A58F-470b-BB86-A9FCAC1189DC";

// Command codes and tab codes of a dashboard start.
enum : LONG {
    DASH_CMD_START = 4000,
    DASH_CMD_UPDATE = 4001,
    DASH_TAB_DEFAULT = 5000,
    DASH_TAB_KDR = 5001,
    DASH_TAB_TWL = 5002,
    DASH_TAB_JYN = 5003,
    DASH_TAB_GXE = 5004,
};

// The 8-byte record a second instance sends as WM_COPYDATA (dwData 0).
struct DashboardCommand {
    LONG command;
    LONG tab;
};
static_assert(sizeof(DashboardCommand) == 8, "the record crosses processes as 8 bytes");

// Private messages of the main window.
constexpr UINT WM_DASH_HOST_EVENT = WM_USER + 700;      // wParam: command code of the page (4000)
constexpr UINT WM_DASH_COMMAND = WM_USER + 701;         // a command waits in the queue
constexpr UINT WM_DASH_DIALOG_DONE = WM_USER + 702;     // wParam: command code of the dialog (4001)
// Posted to the update options dialog: bring it (or its open settings dialog) forward.
constexpr UINT WM_DASH_ACTIVATE_DIALOG = WM_USER + 703;
// Posted to the update options dialog when the program ends: its open dialogs
// close as their cancel buttons would, innermost first, and then it closes.
constexpr UINT WM_DASH_END_DIALOG = WM_USER + 704;

// Results of the dashboard's own steps.
constexpr DWORD DASH_ERR_NO_MEMORY = 24577;      // out of memory; also an unknown command
constexpr DWORD DASH_ERR_NO_INTERFACE = 24578;   // the scripting object lacks IVdDashboard

}  // namespace vd
