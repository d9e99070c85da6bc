#pragma once
// The process's AgentState prepared as the running agent holds it, for tests
// that drive the tray, menu actions and COM class inside a test program.
#include <windows.h>

#include <string>

#include "agent_state.h"

namespace vd::agent::testing {

// Resources from the test's folder, product name and tooltip, the log, the
// program folder and `window` as the agent's window; counters and flags reset.
void PrepareAgentState(HWND window, const std::string& programDir);

}  // namespace vd::agent::testing
