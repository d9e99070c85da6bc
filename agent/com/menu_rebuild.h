#pragma once
// Rebuilding the tray menu after an application was installed or removed or
// the customization changed: one worker thread at a time, holding a module
// lock, which rebuilds once more for the requests that came meanwhile and
// waits a while for more; the new model reaches the main window with a sent
// WM_USER+103.
#include <windows.h>

#include "agent_state.h"

namespace vd::agent {

void StartMenuRebuild(AgentState& agent);

}  // namespace vd::agent
