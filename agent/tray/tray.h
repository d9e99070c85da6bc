#pragma once
// The agent's face beyond the entry points of agent_features.h: the attention
// state that applications set, and the popup menu the tray callback shows.
#include <windows.h>

#include <string>

#include "agent_state.h"

namespace vd::agent {

// State 1 removes the application from the attention list, 2 adds it; with
// refresh the icon and tooltip follow at once.
void SetAttentionState(AgentState& agent, const std::string& name, long state, bool refresh);
// Main thread: the popup at the cursor; one at a time.
void ShowPopupMenu(AgentState& agent);

// The tooltip the icon shows now, and whether it shows the attention picture.
std::string CurrentTooltip(AgentState& agent);
bool HasAttention(AgentState& agent);

}  // namespace vd::agent
