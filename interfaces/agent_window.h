#pragma once
// The agent's hidden-window protocol: what other processes (the tray poke
// tool, installers, tests) and the agent's own threads use to find and drive
// the running agent.
#include <windows.h>

namespace vd::agent {

// Class and title of the hidden main window.
constexpr char kAgentWindowClass[] = "VdAgent_Main_Hidden_Window";
// Held by the running agent; a second start finds it and hands over.
constexpr char kAgentInstanceSemaphore[] = "_###_VDAGENT_Client_###_";

// The one notification-area icon and its callback message (lParam the mouse
// message, wParam the icon id).
constexpr UINT kAgentTrayIconId = 786;
constexpr UINT WM_AGENT_TRAY = WM_USER + 100;
constexpr UINT WM_AGENT_REFRESH_ICON = WM_USER + 101;
// Sent by the agent's own rebuild thread with a new menu model.
constexpr UINT WM_AGENT_ADOPT_MENU = WM_USER + 103;

// Commands (low word of WM_COMMAND, high word 0).
enum AgentCommand : WORD {
    kCmdStartHandler = 100,   // a handler start handed over by the agent itself
    kCmdExit = 102,
    kCmdOpenDashboard = 103,
    kCmdSupportLink = 107,
    kCmdDashboardKdr = 701,
    kCmdDashboardTwl = 702,
    kCmdDashboardJyn = 703,
    kCmdDashboardUpdate = 704,
    kCmdDashboardGxe = 705,
};

}  // namespace vd::agent
