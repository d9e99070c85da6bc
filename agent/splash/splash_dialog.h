#pragma once
// The built-in splash screen: dialog 7003 of the resource module revealing
// one row per suite application, a row a second.
#include "agent_state.h"
#include "app_state.h"

namespace vd::agent::splash {

// Waits 3 s, then shows the dialog and returns when it has closed. Nothing is
// shown when one of its background pictures is missing.
void ShowBuiltInSplash(AgentState& agent, const LegacyLibrary& legacy);

}  // namespace vd::agent::splash
