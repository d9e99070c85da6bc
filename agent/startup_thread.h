#pragma once
#include "agent_state.h"

namespace vd::agent {

// Starts the start-up worker (splash phase, welcome wizard, installer event,
// scheduled update start). It takes no module lock. False when it could not start.
bool StartStartupThread(AgentState& agent);
// After shutdown began: ends the splash or wizard still showing and waits
// (bounded) for the thread.
void EndStartupThread(AgentState& agent);

// The steps of that thread, run in order by it.
void RunSplashPhase(AgentState& agent);
void SignalInstallerEvent(AgentState& agent);
void StartScheduledUpdate(AgentState& agent);

}  // namespace vd::agent
