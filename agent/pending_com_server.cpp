// The agent's COM server is not built yet. Until it is, registration reports
// E_NOTIMPL, and the class object's place in the agent's life cycle is kept:
// a registered class object holds a module lock through its strong
// connection, so "registering" takes one lock and revoking releases it, and
// the Exit command still ends the message loop.
#include "agent_features.h"

namespace vd::agent {

namespace {
bool g_standInRegistered = false;
}

HRESULT RegisterAgentServer() { return E_NOTIMPL; }
HRESULT UnregisterAgentServer() { return E_NOTIMPL; }

HRESULT RegisterAgentObject(AgentState& agent) {
    agent.Lock();
    g_standInRegistered = true;
    return S_OK;
}

void RevokeAgentObject(AgentState& agent) {
    if (!g_standInRegistered) return;
    g_standInRegistered = false;
    agent.Unlock();
}

}  // namespace vd::agent
