#include "menu_rebuild.h"

#include "agent_features.h"
#include "menu_build.h"
#include "support/window_hand_off.h"
#include "support/worker_thread.h"

namespace vd::agent {

namespace {

void RebuildMenu(AgentState& agent) {
    ComPtr<adf::MenuModel> model(adf::MenuModel::Create());
    // A rebuild that comes out empty keeps the menu the user has.
    if (model && BuildAgentMenu(agent, model.get()))
        SendHandOff(agent.window, agent.handOffs, WM_AGENT_ADOPT_MENU, 0, model.get());
    PollIconStates(agent);
    // The icon is the main thread's: it keeps the loaded icons.
    PostMessageA(agent.window, WM_AGENT_REFRESH_ICON, 0, 0);
}

// Runs again while requests came during a rebuild: one more rebuild reads
// everything they announced.
void RebuildThread(AgentState& agent) {
    ComApartment apartment;
    LONG served = 0;
    do {
        served = agent.menuRebuildRequests;
        if (apartment.result() == S_OK && !agent.ShutdownBegun()) RebuildMenu(agent);
    } while (InterlockedCompareExchange(&agent.menuRebuildRequests, 0, served) != served);
}

}  // namespace

// One rebuild thread at a time: a request while one runs only makes it run
// once more. A thread per request would let a burst of notifications pile up
// threads (each with its stack and XML document) and let an older reading be
// adopted after a newer one.
void StartMenuRebuild(AgentState& agent) {
    if (InterlockedIncrement(&agent.menuRebuildRequests) != 1) return;
    agent.Lock();
    // The body captures one reference: it fits the function object without
    // an allocation, so nothing here throws.
    if (StartDetachedThread([&agent] {
            ModuleLockRelease release(agent);
            RebuildThread(agent);
        }) != 0) {
        InterlockedExchange(&agent.menuRebuildRequests, 0);
        agent.Unlock();
    }
}

}  // namespace vd::agent
