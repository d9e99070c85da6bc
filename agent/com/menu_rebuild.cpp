#include "menu_rebuild.h"

#include "agent_features.h"
#include "menu_build.h"
#include "support/window_hand_off.h"

namespace vd::agent {

namespace {

void RebuildMenu(AgentState& agent) {
    ComPtr<adf::MenuModel> model(adf::MenuModel::Create());
    // A rebuild that comes out empty keeps the menu the user has.
    if (model && BuildAgentMenu(agent, model.get()))
        SendHandOff(agent.window, agent.handOffs, WM_AGENT_ADOPT_MENU, 0, model.get());
    PollIconStates(agent);
    RefreshTrayIcon(agent);
}

DWORD WINAPI RebuildThread(void* context) {
    AgentState& agent = *static_cast<AgentState*>(context);
    const HRESULT hr = CoInitialize(nullptr);
    if (hr == S_OK) {
        RebuildMenu(agent);
        CoUninitialize();
    } else if (SUCCEEDED(hr)) {
        CoUninitialize();
    }
    agent.Unlock();
    return 0;
}

}  // namespace

void StartMenuRebuild(AgentState& agent) {
    agent.Lock();
    Handle thread(CreateThread(nullptr, 0, RebuildThread, &agent, 0, nullptr));
    if (!thread) agent.Unlock();
}

}  // namespace vd::agent
