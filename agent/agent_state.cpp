#include "agent_state.h"

namespace vd::agent {

void AgentState::Lock() { InterlockedIncrement(&lockCount); }

void AgentState::Unlock() {
    if (InterlockedDecrement(&lockCount) == 0 && window) PostMessageA(window, WM_QUIT, 0, 0);
}

AgentState& Agent() {
    static AgentState state;
    return state;
}

}  // namespace vd::agent
