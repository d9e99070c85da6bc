// The tray icon and its popup menu are not built yet: no icon is shown, the
// tray callback and lazy submenus do nothing, and no icon state is polled.
#include "agent_features.h"

namespace vd::agent {

BOOL RefreshTrayIcon(AgentState&) { return FALSE; }
void RemoveTrayIcon(AgentState&) {}
void OnTrayCallback(AgentState&, LPARAM) {}
bool FillSubmenu(AgentState&, HMENU) { return false; }
void PollIconStates(AgentState&) {}

}  // namespace vd::agent
