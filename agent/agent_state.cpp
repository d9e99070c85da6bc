#include "agent_state.h"

namespace vd::agent {

const char kMainWindowClass[] = "VdAgent_Main_Hidden_Window";
const char kInstanceSemaphore[] = "_###_VDAGENT_Client_###_";

void AgentState::Lock() { InterlockedIncrement(&lockCount); }

void AgentState::Unlock() {
    if (InterlockedDecrement(&lockCount) == 0 && window) PostMessageA(window, WM_QUIT, 0, 0);
}

AgentState& Agent() {
    static AgentState state;
    return state;
}

}  // namespace vd::agent
