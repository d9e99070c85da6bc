#pragma once
// Starting the dashboard on a worker thread that holds a module lock.
#include "agent_state.h"

namespace vd::agent {

// "\"<programDir>\VdDash.exe\" <arguments>" (an empty argument text leaves a
// trailing blank). 0 when the worker thread started, 1 otherwise.
int LaunchDashboard(AgentState& agent, const char* arguments);

}  // namespace vd::agent
