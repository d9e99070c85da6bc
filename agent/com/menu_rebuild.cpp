#include "menu_rebuild.h"

#include "agent_features.h"
#include "menu_build.h"
#include "support/worker_thread.h"

namespace vd::agent {

namespace {

void RebuildMenu(AgentState& agent) {
    ComPtr<adf::MenuModel> model(adf::MenuModel::Create());
    // A rebuild that comes out empty keeps the menu the user has.
    if (model && BuildAgentMenu(agent, model.get()))
        SendMessageA(agent.window, WM_AGENT_ADOPT_MENU, 0, reinterpret_cast<LPARAM>(model.get()));
    PollIconStates(agent);
    RefreshTrayIcon(agent);
}

void RebuildThread(AgentState& agent) {
    ComApartment apartment;
    if (apartment.result() == S_OK) RebuildMenu(agent);
}

}  // namespace

void StartMenuRebuild(AgentState& agent) {
    agent.Lock();
    // The body captures one reference: it fits the function object without
    // an allocation, so nothing here throws.
    if (StartDetachedThread([&agent] {
            ModuleLockRelease release(agent);
            RebuildThread(agent);
        }) != 0)
        agent.Unlock();
}

}  // namespace vd::agent
