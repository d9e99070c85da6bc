// Whole-program runs of VdAgent.exe with the sample application: the tray
// icon on the taskbar, its attention picture and tooltip, double and repeated
// clicks, the popup chosen from the keyboard, new
// definitions after "NfyAppInstalled", keyed access, shutdown through COM and
// the server registration.
#include <gtest/gtest.h>

#include <fstream>

#include "agent_suite.h"
#include "support/keyed_object.h"
#include "support/testing/registry_fixture.h"
#include "sample_app_process.h"
#include "sample_object.h"
#include "support/settings.h"
#include "support/testing/keyboard.h"
#include "support/testing/testkit.h"
#include "tray_probe.h"
#include "vdagent.h"
#include "interfaces/suite_classes.h"
#include "interfaces/agent_window.h"
#include "interfaces/suite_classes.h"

namespace vd::agent {
namespace {

using namespace vd::agent::testing;
using vd::testing::WaitFor;

constexpr DWORD kStartMs = 15000;
using vd::agent::kAgentWindowClass;
constexpr UINT kIconId = vd::agent::kAgentTrayIconId;
constexpr UINT kTrayCallback = vd::agent::WM_AGENT_TRAY;

// The menu's own loop takes each key before the next arrives.
void PressKeys(std::initializer_list<WORD> keys) { vd::testing::TypeKeys(keys, 150); }

BOOL CALLBACK CountVisibleMenu(HWND window, LPARAM count) {
    char className[16] = "";
    GetClassNameA(window, className, sizeof(className));
    if (lstrcmpA(className, "#32768") == 0 && IsWindowVisible(window)) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int CountVisibleMenus() {
    int count = 0;
    EnumWindows(CountVisibleMenu, reinterpret_cast<LPARAM>(&count));
    return count;
}

std::string LastSampleCommand() {
    char text[256] = "";
    DWORD size = sizeof text;
    ReadSetting(HKEY_LOCAL_MACHINE, vd::sample::kRecordKeyPath, vd::sample::kRecordValue, nullptr, text, &size, 0);
    return text;
}

class AgentFaceTest : public vd::testing::SuiteRegistryTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(vd::testing::RegisterSampleApp()); }
    static void TearDownTestSuite() { vd::testing::UnregisterSampleApp(); }

    void SetUp() override {
        SuiteRegistryTest::SetUp();
        StartAgent();
    }
    void StartAgent() {
        agent_ = suite_.StartAgent("/nosplash /nowow");
        ASSERT_TRUE(agent_);
        window_ = vd::testing::WaitForWindow(kAgentWindowClass, kAgentWindowClass, kStartMs);
        ASSERT_NE(nullptr, window_);
        ASSERT_TRUE(WaitFor([&] { return SUCCEEDED(Keyed(IID_IAgentNotify, &notify_)); }, kStartMs, 100));
    }
    void TearDown() override {
        notify_.reset();
        vd::testing::StopSampleApp(&sample_);
        StopAgent(agent_.get());
        SuiteRegistryTest::TearDown();
    }

    template <typename T>
    HRESULT Keyed(REFIID iid, ComPtr<T>* out) {
        return GetRunningKeyedObject(kAgentClassId, iid, out->receiveVoid());
    }

    // Right click on the icon (the shell's callback), then keys in the menu.
    void ChooseFromMenu(std::initializer_list<WORD> keys) {
        PostMessageA(window_, kTrayCallback, kIconId, WM_RBUTTONUP);
        ASSERT_NE(nullptr, vd::testing::WaitForWindow("#32768", nullptr, kStartMs)) << "no popup menu";
        PressKeys(keys);
    }

    vd::ComApartment com_;
    AgentSuiteCopy suite_;
    Handle agent_;
    Handle sample_;
    HWND window_ = nullptr;
    ComPtr<IAgentNotify> notify_;
};

TEST_F(AgentFaceTest, AttentionSwitchesTheTaskbarPictureAndNamesTheApplicationInTheTooltip) {
    EXPECT_EQ(E_POINTER, notify_->SetIconState(nullptr, 2));
    EXPECT_EQ(E_INVALIDARG, notify_->SetIconState(L"", 2));
    ASSERT_TRUE(WaitFor([&] { return TrayIconPresent(window_, kIconId); }, kStartMs));
    const TrayPictures normal = CaptureSettledTrayCells(kStartMs);
    ASSERT_FALSE(normal.empty()) << "no taskbar";

    ASSERT_EQ(S_OK, notify_->SetIconState(L"Sample Tool", 2));
    int cell = -1;
    ASSERT_TRUE(WaitFor([&] { return (cell = ChangedTrayCell(normal)) >= 0; }, kStartMs)) << "no picture changed";
    EXPECT_EQ("Sample Tool: needs attention", HoverTrayCellTooltip(cell, kStartMs));

    ASSERT_EQ(S_OK, notify_->SetIconState(L"Sample Tool", 1));
    // The tooltip may still cover the icon for a moment.
    EXPECT_TRUE(WaitFor([&] { return CaptureTrayCell(cell) == normal[cell]; }, kStartMs)) << "picture not restored";
}

// The sample asks for attention before the agent runs; the agent learns of
// it at its first timer tick (30 seconds after it started, shortened here).
class AgentFirstTickTest : public AgentFaceTest {
protected:
    static constexpr DWORD kFirstTickMs = 6000;  // after the starting picture has settled
    void SetUp() override {
        SuiteRegistryTest::SetUp();
        sample_ = vd::testing::StartSampleApp();
        ASSERT_TRUE(sample_);
        ASSERT_TRUE(vd::testing::SetSampleIconState(2));
        SetEnvironmentVariableA("VD_AGENT_FIRST_TICK_MS", std::to_string(kFirstTickMs).c_str());
        StartAgent();
        SetEnvironmentVariableA("VD_AGENT_FIRST_TICK_MS", nullptr);
    }
};

TEST_F(AgentFirstTickTest, PollsTheApplicationsAndShowsTheirAttention) {
    ASSERT_TRUE(WaitFor([&] { return TrayIconPresent(window_, kIconId); }, kStartMs));
    const TrayPictures started = CaptureSettledTrayCells(kStartMs);
    ASSERT_FALSE(started.empty()) << "no taskbar";
    int cell = -1;
    ASSERT_TRUE(WaitFor([&] { return (cell = ChangedTrayCell(started)) >= 0; }, kFirstTickMs + kStartMs))
        << "no picture changed";
    EXPECT_EQ("Sample Tool: needs attention", HoverTrayCellTooltip(cell, kStartMs));
}

TEST_F(AgentFaceTest, IconComesBackWhenTheTaskbarIsCreatedAgain) {
    ASSERT_TRUE(WaitFor([&] { return TrayIconPresent(window_, kIconId); }, kStartMs));
    // A restarted shell has forgotten every icon, then broadcasts "TaskbarCreated".
    ASSERT_TRUE(DeleteTrayIcon(window_, kIconId));
    ASSERT_FALSE(TrayIconPresent(window_, kIconId));
    PostMessageA(window_, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(WaitFor([&] { return TrayIconPresent(window_, kIconId); }, kStartMs));
}

TEST_F(AgentFaceTest, DoubleClickOpensTheDashboardOrWithHideDashTheMenu) {
    PostMessageA(window_, kTrayCallback, kIconId, WM_LBUTTONDBLCLK);
    const std::string dashboard = "\"" + suite_.shortDir() + "\\VdDash.exe\" ";
    EXPECT_TRUE(WaitFor([&] { return suite_.Calls("VdDash.exe") == std::vector<std::string>{dashboard}; },
                        kStartMs));
    EXPECT_EQ(0, CountVisibleMenus());

    const DWORD one = 1;
    WriteAgentProtected("Custom", "HideDash", REG_DWORD, &one, sizeof(one));
    PostMessageA(window_, kTrayCallback, kIconId, WM_LBUTTONDBLCLK);
    EXPECT_NE(nullptr, vd::testing::WaitForWindow("#32768", nullptr, kStartMs)) << "no popup menu";
    PressKeys({VK_ESCAPE});
    EXPECT_FALSE(WaitFor([&] { return suite_.Calls("VdDash.exe").size() > 1; }, 2000)) << "dashboard opened";
}

TEST_F(AgentFaceTest, SecondRightClickWhileTheMenuShowsOpensNoSecondMenu) {
    PostMessageA(window_, kTrayCallback, kIconId, WM_RBUTTONUP);
    ASSERT_NE(nullptr, vd::testing::WaitForWindow("#32768", nullptr, kStartMs)) << "no popup menu";
    PostMessageA(window_, kTrayCallback, kIconId, WM_RBUTTONUP);
    Sleep(500);
    EXPECT_EQ(1, CountVisibleMenus());
    PressKeys({VK_ESCAPE});
    ASSERT_TRUE(WaitFor([] { return CountVisibleMenus() == 0; }, kStartMs));
    // The menu is offered again once the first one has closed.
    ChooseFromMenu({VK_UP, VK_RETURN});  // Exit asks for confirmation
    HWND box = WaitForMessageBox(GetProcessId(agent_.get()), kStartMs);
    ASSERT_NE(nullptr, box);
    AnswerMessageBox(box, IDNO);
}

TEST_F(AgentFaceTest, PopupEntriesComeFromTheDefinitionsAndReachTheHandler) {
    sample_ = vd::testing::StartSampleApp();
    ASSERT_TRUE(sample_);
    // The sample's popup is the last entry before the separator and Exit;
    // its first shown entry is "Scan Now" (id 1).
    ChooseFromMenu({VK_UP, VK_UP, VK_RIGHT, VK_RETURN});
    EXPECT_TRUE(WaitFor([] { return LastSampleCommand() == "1 "; }, kStartMs)) << LastSampleCommand();
}

TEST_F(AgentFaceTest, NewDefinitionAppearsAfterNfyAppInstalled) {
    sample_ = vd::testing::StartSampleApp();
    ASSERT_TRUE(sample_);
    {
        std::ofstream adf(suite_.File("App\\extra.adf"));
        adf << "<app name=\"Extra\" clsid=\"" << kSampleAppClassText << "\"><MENUS><TOP path=\"\">"
            << "<MITEM text=\"&amp;Zulu Entry\" id=\"9\"/></TOP></MENUS></app>";
    }
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(S_OK, Keyed(IID_IDispatch, &dispatch));
    LPOLESTR name = const_cast<LPOLESTR>(L"NfyAppInstalled");
    DISPID id = 0;
    ASSERT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id));
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    argument.bstrVal = SysAllocString(L"extra.adf");
    DISPPARAMS parameters = {&argument, nullptr, 1, 0};
    ASSERT_EQ(S_OK, dispatch->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &parameters, nullptr,
                                     nullptr, nullptr));
    VariantClear(&argument);
    dispatch.reset();
    // The rebuild runs on its own thread. Definitions merge in the order the
    // file system lists them, so the new entry is chosen by its mnemonic.
    EXPECT_TRUE(WaitFor([&] {
        ChooseFromMenu({'Z'});
        if (WaitFor([] { return LastSampleCommand() == "9 "; }, 3000)) return true;
        PressKeys({VK_ESCAPE});  // not there yet: close this popup
        return false;
    }, kStartMs, 500)) << LastSampleCommand();
}

TEST_F(AgentFaceTest, ClientsWithoutTheKeyGetNothing) {
    ComPtr<IAgentNotify> direct;
    EXPECT_FALSE(SUCCEEDED(CoCreateInstance(kAgentClassId, nullptr, CLSCTX_LOCAL_SERVER, IID_IAgentNotify,
                                            direct.receiveVoid())));
    ComPtr<IKeyedClassFactory> factory;
    ASSERT_EQ(S_OK, CoGetClassObject(kAgentClassId, CLSCTX_LOCAL_SERVER, nullptr, IID_IKeyedClassFactory,
                                     factory.receiveVoid()));
    const wchar_t wrongKey[] = L"{6F3A1C85-7D2E-45c9-8A5F-0060B3C4D9E2}";
    IUnknown* out = nullptr;
    EXPECT_EQ(E_ACCESSDENIED, factory->CreateKeyedInstance(wrongKey, sizeof wrongKey, IID_IAgentNotify, &out));
    EXPECT_EQ(nullptr, out);
}

TEST_F(AgentFaceTest, ShutdownAnswersTheProcessIdAndTheAgentEnds) {
    ComPtr<IAppControl> control;
    ASSERT_EQ(S_OK, Keyed(IID_IAppControl, &control));
    notify_.reset();
    DWORD pid = 0;
    ASSERT_EQ(S_OK, control->Shutdown(&pid));
    EXPECT_EQ(GetProcessId(agent_.get()), pid);
    control.reset();
    EXPECT_EQ(0u, WaitForExit(agent_.get(), kStartMs));
}

TEST(AgentServerRegistration, RegServerThenUnregServerLeavesNoKeys) {
    AgentSuiteCopy suite;
    struct Row { const char* option; bool present; };
    const Row rows[] = {{"/RegServer", true}, {"/UnregServer", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        Handle agent = suite.StartAgent(row.option);
        ASSERT_TRUE(agent);
        EXPECT_EQ(0u, WaitForExit(agent.get(), kStartMs));
        for (const std::string& key : {std::string("CLSID\\") + vd::kAgentClassText,
                                  std::string("AppID\\") + vd::kAgentAppIdText, std::string("AppID\\vdagent.exe")}) {
            RegKey found;
            EXPECT_EQ(row.present,
                      RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, found.receive()) == ERROR_SUCCESS)
                << key;
        }
    }
}

}  // namespace
}  // namespace vd::agent
