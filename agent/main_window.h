#pragma once
// The hidden main window: receives every command and notification of the
// agent, and the shutdown that the Exit command begins.
#include <windows.h>

#include "agent_state.h"

namespace vd::agent {

// Registers the class and creates the never-shown window; null on failure.
HWND CreateMainWindow(AgentState& agent);

// Runs one command (WM_COMMAND low word). False for ids that are no command.
// Command 100 acts only on a start request that the agent handed over
// through `agent.handOffs`; any other lParam is logged and ignored.
bool RunCommand(AgentState& agent, WORD id, LPARAM lParam);

// Begins shutdown: closing counter, tray icon, class object, semaphore.
// Each step is harmless when already done.
void BeginShutdown(AgentState& agent);

// After the message loop: shutdown steps, window, menu model, lists.
void TeardownAgent(AgentState& agent);

}  // namespace vd::agent
