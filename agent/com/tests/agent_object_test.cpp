// The agent's COM class inside a test program, over stand-in agent services:
// keyed access, the suite's own menu entries, notifications, connections and
// the automation methods.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "agent_features.h"
#include "agent_object.h"
#include "agent_test_state.h"
#include "support/keyed_object.h"
#include "support/testing/testkit.h"
#include "tray.h"
#include "interfaces/suite_classes.h"

namespace {

using vd::ComPtr;
using vd::agent::Agent;

struct Posted {
    WPARAM command;
    LPARAM data;
    bool handedOver;  // found in the agent's hand-off table
};
std::vector<Posted> g_commands;
int g_adoptedModels = 0;

LRESULT CALLBACK RecordingWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        g_commands.push_back({wParam, lParam, Agent().handOffs.Take(WM_COMMAND, reinterpret_cast<void*>(lParam))});
        return 0;
    }
    if (message == vd::agent::WM_AGENT_ADOPT_MENU) {
        if (!Agent().handOffs.Take(message, reinterpret_cast<void*>(lParam))) return 0;
        auto* model = reinterpret_cast<vd::adf::MenuModel*>(lParam);
        model->AddRef();
        Agent().menu.reset(model);
        ++g_adoptedModels;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// A running application for entry 100: a keyed object in the running object table.
class RunningApp : public IKeyedClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IKeyedClassFactory) ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateKeyedInstance(const WCHAR* key, ULONG size, REFIID iid, IUnknown** out) override {
        ++created;
        return vd::CreateKeyedInstanceRule(this, false, key, size, iid, reinterpret_cast<void**>(out));
    }
    int created = 0;  // objects asked of the running application
};

class AgentObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecordingWindow;
        wc.lpszClassName = "AgentObjectTestWindow";
        RegisterClassA(&wc);
        HWND window = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        // The suite's main definition as the build writes it; no App folder there.
        vd::agent::testing::PrepareAgentState(window, vd::testing::BinDir() + "\\..\\definitions");
        g_commands.clear();
        g_adoptedModels = 0;
    }
    void TearDown() override {
        Pump();
        // An attention change shows the icon; a shell keeps icons whose
        // window is gone, and they would crowd the later taskbar tests.
        vd::agent::RemoveTrayIcon(Agent());
        DestroyWindow(Agent().window);
        vd::agent::testing::PrepareAgentState(nullptr, "");
    }

    template <typename T>
    HRESULT Keyed(REFIID iid, ComPtr<T>* out, const wchar_t* key = vd::kAccessKey) {
        const ULONG size = ULONG((wcslen(key) + 1) * sizeof(wchar_t));
        return classObject_.CreateKeyedInstance(key, size, iid, reinterpret_cast<IUnknown**>(out->receive()));
    }

    vd::ComApartment com_;
    vd::agent::AgentObject& object_ = vd::agent::TheAgentObject();
    vd::agent::AgentClassObject& classObject_ = vd::agent::TheAgentClassObject();
};

TEST_F(AgentObjectTest, InterfacesOnlyForTheKeyAndNotWhileClosing) {
    ASSERT_EQ(S_OK, object_.CreateDispatch());
    const IID* iids[] = {&IID_IMenuHandler, &IID_IAppControl, &IID_IAgentNotify, &IID_IDispatch,
                         &IID_IExternalConnection};
    for (const IID* iid : iids) {
        ComPtr<IUnknown> got;
        EXPECT_EQ(S_OK, Keyed(*iid, &got));
        EXPECT_TRUE(got);
        EXPECT_EQ(E_ACCESSDENIED, Keyed(*iid, &got, L"{6F3A1C85-7D2E-45c9-8A5F-0060B3C4D9E2}"));
        EXPECT_FALSE(got);
    }
    Agent().closingCount = 1;
    ComPtr<IUnknown> got;
    EXPECT_EQ(CO_E_SERVER_STOPPING, Keyed(IID_IAgentNotify, &got));
    ComPtr<IAppControl> control;
    EXPECT_EQ(E_NOINTERFACE, object_.QueryInterface(IID_IClassFactory, control.receiveVoid()));
    object_.ReleaseDispatch();
}

TEST_F(AgentObjectTest, TheRegisteredObjectAnswersOnlyTheKeyedFactory) {
    ASSERT_EQ(S_OK, object_.CreateDispatch());
    struct Row { const IID* iid; const char* name; bool classObject; bool face; };
    const Row rows[] = {
        {&IID_IUnknown, "IUnknown", true, true},
        {&IID_IKeyedClassFactory, "IKeyedClassFactory", true, false},
        {&IID_IExternalConnection, "IExternalConnection", true, true},
        {&IID_IMenuHandler, "IMenuHandler", false, true},
        {&IID_IAppControl, "IAppControl", false, true},
        {&IID_IAgentNotify, "IAgentNotify", false, true},
        {&IID_IDispatch, "IDispatch", false, true},
        {&IID_IClassFactory, "IClassFactory", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ComPtr<IUnknown> got;
        EXPECT_EQ(row.classObject ? S_OK : E_NOINTERFACE, classObject_.QueryInterface(*row.iid, got.receiveVoid()));
        EXPECT_EQ(row.classObject, bool(got));
        EXPECT_EQ(row.face ? S_OK : E_NOINTERFACE, object_.QueryInterface(*row.iid, got.receiveVoid()));
    }
    object_.ReleaseDispatch();
}

TEST_F(AgentObjectTest, OwnMenuEntriesFollowFlagsAndRunningApplications) {
    vd::agent::AgentFlags& flags = Agent().flags;
    struct Row { LONG id; bool* flag; };
    const Row flagged[] = {{105, &flags.showStoreLink}, {106, &flags.showMyAccountInfo},
                           {107, &flags.showCustSupport}, {701, &flags.appEntry[vd::agent::kAppKdr]},
                           {702, &flags.appEntry[vd::agent::kAppTwl]}, {703, &flags.appEntry[vd::agent::kAppJyn]},
                           {705, &flags.appEntry[vd::agent::kAppGxe]}};
    for (const Row& row : flagged) {
        SCOPED_TRACE(row.id);
        LONG state = 3;
        *row.flag = true;
        EXPECT_EQ(S_OK, object_.QueryState(row.id, nullptr, &state));
        EXPECT_EQ(3, state);
        *row.flag = false;
        EXPECT_EQ(S_OK, object_.QueryState(row.id, nullptr, &state));
        EXPECT_EQ(0, state);
    }
    LONG state = 3;
    EXPECT_EQ(S_OK, object_.QueryState(704, nullptr, &state));
    EXPECT_EQ(3, state);

    // Entry 100: hidden while the application it starts runs.
    EXPECT_EQ(E_INVALIDARG, object_.QueryState(100, nullptr, &state));
    EXPECT_EQ(E_INVALIDARG, object_.QueryState(100, L"3B8F6A42-91C7-4D2E-A5F0-6E2C81B94D17 /x", &state));
    const wchar_t request[] = L"{3B8F6A42-91C7-4D2E-A5F0-6E2C81B94D17} /show";
    state = 3;
    EXPECT_EQ(S_OK, object_.QueryState(100, request, &state));
    EXPECT_EQ(3, state);
    RunningApp app;
    ComPtr<IRunningObjectTable> table;
    ComPtr<IMoniker> moniker;
    ASSERT_EQ(S_OK, GetRunningObjectTable(0, table.receive()));
    ASSERT_EQ(S_OK, CreateClassMoniker(vd::kSampleAppClassId, moniker.receive()));
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, table->Register(0, &app, moniker.get(), &cookie));
    EXPECT_EQ(S_OK, object_.QueryState(100, request, &state));
    EXPECT_EQ(0, state);
    EXPECT_EQ(0, app.created) << "asking whether it runs creates nothing in it";
    table->Revoke(cookie);
}

TEST_F(AgentObjectTest, ExecutePostsCommandsAndHandsOverOnlyTheStartRequest) {
    EXPECT_EQ(S_OK, object_.Execute(0x10000 + 103, L"ignored"));
    EXPECT_EQ(S_OK, object_.Execute(100, L"{3B8F6A42-91C7-4D2E-A5F0-6E2C81B94D17} /x"));
    EXPECT_EQ(S_OK, object_.Execute(100, L""));
    Pump();
    ASSERT_EQ(3u, g_commands.size());
    EXPECT_EQ(103u, g_commands[0].command) << "the low word of the id";
    EXPECT_EQ(0, g_commands[0].data);
    EXPECT_EQ(100u, g_commands[1].command);
    EXPECT_TRUE(g_commands[1].handedOver) << "the request went through the hand-off table";
    auto* copy = reinterpret_cast<wchar_t*>(g_commands[1].data);
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ(L"{3B8F6A42-91C7-4D2E-A5F0-6E2C81B94D17} /x", copy);
    CoTaskMemFree(copy);
    EXPECT_EQ(0, g_commands[2].data);
    EXPECT_FALSE(g_commands[2].handedOver);
    EXPECT_EQ(0u, Agent().handOffs.waiting());
}

TEST_F(AgentObjectTest, SetIconStateDrivesAttentionAndTooltip) {
    EXPECT_EQ(E_POINTER, object_.SetIconState(nullptr, 2));
    EXPECT_EQ(E_INVALIDARG, object_.SetIconState(L"", 2));
    EXPECT_EQ("Vandrel Bastion", vd::agent::CurrentTooltip(Agent()));
    EXPECT_EQ(S_OK, object_.SetIconState(L"Sample Tool", 2));
    EXPECT_TRUE(vd::agent::HasAttention(Agent()));
    EXPECT_EQ("Sample Tool: needs attention", vd::agent::CurrentTooltip(Agent()));
    EXPECT_EQ(S_OK, object_.SetIconState(L"sample tool", 1));
    EXPECT_FALSE(vd::agent::HasAttention(Agent()));
    EXPECT_EQ("Vandrel Bastion", vd::agent::CurrentTooltip(Agent()));
    LONG unused;
    EXPECT_EQ(E_NOTIMPL, object_.GetIconState(&unused));
}

TEST_F(AgentObjectTest, StrongConnectionsHoldModuleLocks) {
    EXPECT_EQ(1u, object_.AddConnection(EXTCONN_STRONG, 0));
    EXPECT_EQ(2u, object_.AddConnection(EXTCONN_STRONG, 0));
    EXPECT_EQ(2u, object_.AddConnection(EXTCONN_WEAK, 0));
    EXPECT_EQ(2, Agent().lockCount);
    EXPECT_EQ(1u, object_.ReleaseConnection(EXTCONN_STRONG, 0, TRUE));
    EXPECT_EQ(0u, object_.ReleaseConnection(EXTCONN_STRONG, 0, FALSE));
    EXPECT_EQ(0, Agent().lockCount);
}

TEST_F(AgentObjectTest, NotificationsRebuildTheMenuOnAWorkerThread) {
    ASSERT_EQ(S_OK, object_.CreateDispatch());
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(S_OK, Keyed(IID_IDispatch, &dispatch));
    struct Row { const wchar_t* name; DISPID id; };
    const Row rows[] = {{L"NfyAppInstalled", 1}, {L"NfyAppUninstalled", 2}};
    LONG expectedRebuilds = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        LPOLESTR name = const_cast<LPOLESTR>(row.name);
        DISPID id = 0;
        ASSERT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id));
        EXPECT_EQ(row.id, id);
        VARIANT argument;
        VariantInit(&argument);
        argument.vt = VT_BSTR;
        argument.bstrVal = SysAllocString(L"App\\new.adf");
        DISPPARAMS parameters = {&argument, nullptr, 1, 0};
        EXPECT_EQ(S_OK, dispatch->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &parameters,
                                         nullptr, nullptr, nullptr));
        VariantClear(&argument);
        ++expectedRebuilds;
        EXPECT_TRUE(vd::testing::WaitFor(
            [&] { Pump(); return Agent().lockCount == 0 && g_adoptedModels == expectedRebuilds; }, 10000));
        ASSERT_TRUE(Agent().menu);
        EXPECT_FALSE(Agent().menu->items().empty()) << "the main definition's entries";
    }
    ComPtr<IAgentNotify> notify;
    ASSERT_EQ(S_OK, Keyed(IID_IAgentNotify, &notify));
    EXPECT_EQ(S_OK, notify->CustomizationChanged());
    EXPECT_TRUE(vd::testing::WaitFor([&] { Pump(); return Agent().lockCount == 0 && g_adoptedModels == 3; }, 10000));
    EXPECT_EQ(S_OK, notify->Refresh());
    EXPECT_TRUE(vd::testing::WaitFor([&] { Pump(); return Agent().lockCount == 0 && g_adoptedModels == 4; }, 10000));
    dispatch.reset();
    object_.ReleaseDispatch();
}

DWORD CountOwnThreads() {
    vd::Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    DWORD count = 0;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    return count;
}

TEST_F(AgentObjectTest, ABurstOfNotificationsRunsOneRebuildAtATime) {
    ComPtr<IAgentNotify> notify;
    ASSERT_EQ(S_OK, Keyed(IID_IAgentNotify, &notify));
    const DWORD threadsBefore = CountOwnThreads();
    // Not pumping: the running rebuild waits to hand its model over meanwhile.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(S_OK, i % 2 ? notify->Refresh() : notify->CustomizationChanged());
    EXPECT_LE(CountOwnThreads(), threadsBefore + 1);
    EXPECT_TRUE(vd::testing::WaitFor([&] { Pump(); return Agent().lockCount == 0; }, 20000));
    // The first request's rebuild, and one more for all that came while it ran.
    EXPECT_GE(g_adoptedModels, 1);
    EXPECT_LE(g_adoptedModels, 2);
    // Requests after the burst start a rebuild again.
    EXPECT_EQ(S_OK, notify->Refresh());
    const int adopted = g_adoptedModels;
    EXPECT_TRUE(vd::testing::WaitFor(
        [&] { Pump(); return Agent().lockCount == 0 && g_adoptedModels == adopted + 1; }, 10000));
}

TEST_F(AgentObjectTest, ShutdownBeginsAndAnswersTheProcessId) {
    DWORD pid = 0;
    EXPECT_EQ(S_OK, object_.Shutdown(&pid));
    EXPECT_EQ(GetCurrentProcessId(), pid);
    EXPECT_NE(0, Agent().closingCount);
}

}  // namespace
