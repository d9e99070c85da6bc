#include "fake_agent_services.h"

#include "testkit.h"

namespace vd::agent {

namespace fake {

Services& State() {
    static Services services;
    return services;
}

ResourceModule& Module() {
    static ResourceModule module;
    return module;
}

void LoadResources() {
    if (!Module().module()) Module().LoadNextToProgram(nullptr, true);
}

}  // namespace fake

void LockModule() { InterlockedIncrement(&fake::State().locks); }
void UnlockModule() { InterlockedDecrement(&fake::State().locks); }
bool IsClosing() { return fake::State().closing; }
void BeginShutdown() {
    fake::State().closing = true;
    ++fake::State().shutdownRequests;
}
HWND MainWindow() { return fake::State().window; }
const char* ProductName() { return "Vandrel Bastion"; }
const char* TooltipText() { return "Vandrel Bastion"; }
const char* ProgramDirectory() {
    static std::string dir = testing::BinDir();
    return dir.c_str();
}
ResultLog& Log() {
    static ResultLog log;
    static const int ready = log.Init(kAgentLogCategory);
    (void)ready;
    return log;
}
const ResourceModule& Resources() { return fake::Module(); }
bool HideDash() { return false; }
bool IsAgentFlagOn(AgentFlag flag) {
    auto found = fake::State().flags.find(flag);
    return found == fake::State().flags.end() || found->second;
}
bool ReadCustomizationFileString(const char*, const char*, char*, DWORD) { return false; }
void SettleUpdateSendFlag() { ++fake::State().settledSendFlags; }

ComPtr<adf::MenuModel> BuildMenuModel(std::vector<adf::IconStateEntry>* iconEntries) {
    InterlockedIncrement(&fake::State().rebuilds);
    *iconEntries = fake::State().iconEntries;
    ComPtr<adf::MenuModel> model(adf::MenuModel::Create());
    auto item = std::make_shared<adf::MenuItem>();
    item->label = "Rebuilt";
    model->items().push_back(item);
    return model;
}

}  // namespace vd::agent
