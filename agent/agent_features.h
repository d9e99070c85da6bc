#pragma once
// The agent's features that plug into its entry and main window. Each group
// below is implemented in the source files it names.
//
// Other pieces those features build on: AgentState (agent_state.h: window,
// lock count, closing counter, menu model, attention list, icon states,
// agent flags, tooltip), the window protocol (WM_AGENT_* and AgentCommand;
// RunCommand and BeginShutdown in main_window.h), BuildAgentMenu
// (menu_build.h) for the rebuild thread, which hands its model over with a
// sent WM_AGENT_ADOPT_MENU, SettleIsdusend and the customization readers
// (app_state.h, customization.h), and LaunchDashboard (launch.h).
#include <windows.h>

#include "agent_state.h"

namespace vd::agent {

// --- COM server (com/registration.cpp, com/agent_object.cpp) ---
// "RegServer" / "UnregServer": the process exit code.
HRESULT RegisterAgentServer();
HRESULT UnregisterAgentServer();
// Class object and running-object-table registration at initialization; any
// result other than S_OK ends the initialization. The registered object holds
// a module lock per strong connection, so revoking it lets the loop end.
HRESULT RegisterAgentObject(AgentState& agent);
// Harmless when nothing is registered.
void RevokeAgentObject(AgentState& agent);

// --- Tray icon and popup menu (tray/tray.cpp) ---
// Adds or updates the notification icon (NIM_MODIFY, else NIM_ADD).
BOOL RefreshTrayIcon(AgentState& agent);
// NIM_DELETE; harmless when there is no icon.
void RemoveTrayIcon(AgentState& agent);
// WM_USER+100 with lParam the mouse message, on the main thread.
void OnTrayCallback(AgentState& agent, LPARAM mouseMessage);
// WM_INITMENUPOPUP of an empty (lazy) submenu; true when handled.
bool FillSubmenu(AgentState& agent, HMENU menu);
// Asks every icon-state application for its state (attention list), through
// the calling thread's kept factories of running applications.
void PollIconStates(AgentState& agent, RunningKeyedFactories& running);

// --- Menu actions (actions/menu_actions.cpp) ---
// Command 100: takes over `request` (freed with CoTaskMemFree, whoever fails).
void StartHandler(AgentState& agent, wchar_t* request);
// Command 107: 0 when a link was opened, ERROR_INVALID_DATA when none.
DWORD OpenSupportLink(AgentState& agent);

// --- Start-up screens (splash/splash_screen.cpp, wizard/welcome_wizard.cpp) ---
// The splash screen itself (built-in dialog or the "SplashPath" program);
// returns when it is closed. The phase around it (legacy library, "isdusend")
// is the agent's own (startup_thread.cpp); the splash asks `legacy` about
// applications the registry does not know.
void ShowSplashScreen(AgentState& agent, const LegacyLibrary& legacy);
// The welcome wizard on the calling thread: the registered pages, shown once
// (their registrations are gone afterwards); returns when it is finished,
// with 7000 when nothing failed (nothing shown included), else 7001, or 7004
// when memory ran out.
DWORD ShowWoWWizard(AgentState& agent);

}  // namespace vd::agent
