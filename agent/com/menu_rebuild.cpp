#include "menu_rebuild.h"

#include "agent_features.h"
#include "menu_build.h"
#include "support/window_hand_off.h"
#include "support/worker_thread.h"

namespace vd::agent {

namespace {

void RebuildMenu(AgentState& agent, RunningKeyedFactories& running) {
    ComPtr<adf::MenuModel> model(adf::MenuModel::Create());
    // A rebuild that comes out empty keeps the menu the user has.
    if (model && BuildAgentMenu(agent, model.get()))
        SendHandOff(agent.window, agent.handOffs, WM_AGENT_ADOPT_MENU, 0, model.get());
    PollIconStates(agent, running);
    // The icon is the main thread's: it keeps the loaded icons.
    PostMessageA(agent.window, WM_AGENT_REFRESH_ICON, 0, 0);
}

// Waits for the next request or the shutdown. The thread is a COM apartment
// for good: what is sent to its windows (COM's own) is dispatched meanwhile.
bool WaitForRequest(HANDLE wake) {
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(1, &wake, FALSE, INFINITE, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) return true;
        if (woken != WAIT_OBJECT_0 + 1) return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
}

// Rebuilds while requests came, once for all that came during a rebuild,
// then waits for more until the shutdown: a thread and its COM apartment
// made anew for every burst of requests leave memory behind in the system's
// COM and thread bookkeeping, so the first request's thread serves them all.
void RebuildThread(AgentState& agent) {
    ComApartment apartment;
    RunningKeyedFactories running;  // this apartment's, gone before it
    for (;;) {
        if (InterlockedExchange(&agent.menuRebuildRequests, 0) != 0) {
            if (apartment.result() == S_OK && !agent.ShutdownBegun()) RebuildMenu(agent, running);
            continue;
        }
        if (!agent.ShutdownBegun() && agent.menuRebuildWake && WaitForRequest(agent.menuRebuildWake.get())) continue;
        InterlockedExchange(&agent.menuRebuildRuns, 0);
        // A request that saw this thread still running is served by it yet,
        // unless a new thread took it over.
        if (agent.menuRebuildRequests == 0 || agent.ShutdownBegun() ||
            InterlockedCompareExchange(&agent.menuRebuildRuns, 1, 0) != 0)
            return;
    }
}

}  // namespace

// One rebuild thread at a time: a request while one runs only wakes it. A
// thread per request would let a burst of notifications pile up threads
// (each with its stack and XML document) and let an older reading be
// adopted after a newer one.
void StartMenuRebuild(AgentState& agent) {
    InterlockedIncrement(&agent.menuRebuildRequests);
    if (agent.menuRebuildWake) SetEvent(agent.menuRebuildWake.get());
    if (InterlockedCompareExchange(&agent.menuRebuildRuns, 1, 0) != 0) return;
    agent.Lock();
    // The body captures one reference: it fits the function object without
    // an allocation, so nothing here throws.
    if (StartDetachedThread([&agent] {
            ModuleLockRelease release(agent);
            RebuildThread(agent);
        }) != 0) {
        InterlockedExchange(&agent.menuRebuildRuns, 0);
        agent.Unlock();
    }
}

}  // namespace vd::agent
