// Whole-program runs of VdUpdate.exe /Schedule against the loopback update
// server with an alert or an update waiting: the slide-in alert at the
// taskbar corner clicked like a user, the HTML dialog host's window, the
// remind-later dialog moving the job, and server addresses that must never
// start a local program.
#include <winsock2.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "interfaces/engine_window.h"
#include "interfaces/html_host.h"
#include "interfaces/suite_classes.h"
#include "interfaces/vduilib.h"
#include "outside/common/testing/stand_in_copy.h"
#include "support/settings.h"
#include "support/testing/adf_files.h"
#include "support/testing/agent_folder_swap.h"
#include "support/testing/keyboard.h"
#include "support/testing/registered_ping_copy.h"
#include "support/testing/registry_fixture.h"
#include "support/testing/testkit.h"
#include "update/alerts/tests/browser_recorder.h"
#include "update/engine/tests/engine_test_support.h"
#include "update/schedule/scheduled_task.h"
#include "update/schedule/tests/job_probe.h"
#include "update/tests/loopback_server.h"

namespace vd::testing {
namespace {

const char kAlertPath[] = "/apps/agent/en-us/agent4/chkalert.asp";
constexpr DWORD kRunMs = 60000;

// Link rows are 16 pixels and 2 apart, the last ending 10 pixels above the
// client's bottom (the alert belongs to the engine: messages are posted).
void ClickLink(HWND alert, int link, int count) {
    RECT client;
    GetClientRect(alert, &client);
    const LPARAM at = MAKELPARAM(4 + 18 + 16 + 5 + 3, client.bottom - 10 - 18 * (count - 1 - link) - 8);
    PostMessageA(alert, WM_MOUSEMOVE, 0, at);
    PostMessageA(alert, WM_LBUTTONUP, 0, at);
}

std::string AlertBody(HWND alert) {
    char text[2048] = "";
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(FindWindowExA(alert, nullptr, VDUI_RICHEDIT_CLASS, nullptr), WM_GETTEXT, sizeof(text),
                        LPARAM(text), SMTO_ABORTIFHUNG, 5000, &copied);
    return text;
}

// A JSON string of answer lines.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string json = "[";
    for (const std::string& line : lines) {
        std::string escaped;
        for (char c : line) {
            if (c == '\\' || c == '"') escaped += '\\';
            escaped += c;
        }
        json += (json.size() > 1 ? ", \"" : "\"") + escaped + "\"";
    }
    return json + "]";
}

class AlertProgramTest : public SuiteRegistryTest {
protected:
    void SetUp() override {
        SuiteRegistryTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(apartment_.result()));
        ASSERT_NE(ServerPort(), 0u) << "the update_server fixture is not running";
        ASSERT_TRUE(ping_.registered());
        ASSERT_TRUE(browser_.ready());
        ASSERT_TRUE(host_.registered()) << host_.problem();
        folder_.Write("vdbastn.adf", Definition("VandrelNet Agent"));
        folder_.Write("App\\kdr.adf", Definition("VandrelNet AntiVirus"));
        ClearRequests();
        PointEngineAtLoopbackServer();
        WriteUpdateString("AlertPingUrl", ServerUrl(kAlertPath));
        WriteUpdateDword("AutoCheckUpd", 1);  // checks, no background download
        prefix_ = TaskNamePrefix();
        job_ = GetExistingTaskName();
        RemoveSuiteJobs();
    }
    void TearDown() override {
        CloseWindowsOfClass(html_host::kDialogClass);
        if (engine_) {
            for (HWND alert; (alert = FindWindowA(VDUI_ALERT_CLASS, nullptr)) != nullptr;)
                if (!SendMessageTimeoutA(alert, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 1000, nullptr)) break;
            WaitForSingleObject(engine_.get(), kRunMs);
        }
        EXPECT_TRUE(host_.WaitUntilEnded(10000));
        WriteScenario("{}");
        RemoveSuiteJobs();
        SuiteRegistryTest::TearDown();
    }
    void RemoveSuiteJobs() {
        for (const std::string& job : JobNames())
            if (IsSuiteJobName(job, prefix_)) DeleteJob(job);
    }

    void StartScheduledRun() {
        engine_ = StartProcess("\"" + BinDir() + "\\VdUpdate.exe\" /Schedule");
        ASSERT_TRUE(engine_);
    }
    bool EngineEnds() { return WaitForSingleObject(engine_.get(), kRunMs) == WAIT_OBJECT_0; }
    // The alert once it is laid out and on the screen (found earlier, its links are not placed yet).
    HWND WaitForAlert() {
        HWND alert = nullptr;
        WaitFor([&] { return (alert = FindWindowA(VDUI_ALERT_CLASS, nullptr)) != nullptr && IsWindowVisible(alert); },
                kRunMs);
        return alert && IsWindowVisible(alert) ? alert : nullptr;
    }

    // The alert check answers these lines; the update checks find nothing
    // unless `kdrUpdate` lines are given for the application.
    void Scenario(const std::string& alert, const std::string& kdrUpdate = "") {
        std::string json = R"({"status": {"hub": "1", "kdr": ")" + std::string(kdrUpdate.empty() ? "1" : "0") +
                           R"("}, "alert": )" + (alert.empty() ? R"(["Status=1"])" : alert);
        if (!kdrUpdate.empty()) json += R"(, "extra": {"kdr": ")" + kdrUpdate + "\"}";
        WriteScenario(json + "}");
    }

    ComApartment apartment_;
    RegisteredPingCopy ping_{"vd-alert-ping"};
    adf::testing::ScratchFolder folder_{"vd-alert-suite"};
    AgentFolderSwap agent_{folder_.path()};
    BrowserRecorder browser_;
    StandInCopy host_{"vghtml.exe", "vd-alert-program-host"};
    Handle engine_;
    std::string prefix_, job_;
};

TEST_F(AlertProgramTest, ScheduledRunShowsTheRedAlertAndItsSecondLinkOpensThePage) {
    Scenario(Lines({"Status=0", "EventID=EV-100", "AlertWindow=1", "AlertSeverity=2", "Version=4.0",
                    "AlertTitle=Worm outbreak", "AlertDesc=A worm attacks unpatched systems.",
                    "ActionText1=About the worm", "ActionURL1=http://127.0.0.1:9/worm", "ActionText2=Get the fix",
                    "ActionURL2=http://127.0.0.1:9/fix", "Browser=1"}));
    StartScheduledRun();
    HWND alert = WaitForAlert();
    ASSERT_TRUE(alert) << EngineLogText();
    EXPECT_NE(std::string::npos, AlertBody(alert).find("A worm attacks unpatched systems."));
    // At the corner next to the virtual desktop's taskbar (at the bottom).
    APPBARDATA bar = {};
    bar.cbSize = sizeof(bar);
    ASSERT_TRUE(SHAppBarMessage(ABM_GETTASKBARPOS, &bar));
    RECT desktop, box;
    GetClientRect(GetDesktopWindow(), &desktop);
    GetWindowRect(alert, &box);
    EXPECT_EQ(desktop.right, box.right);
    EXPECT_EQ(desktop.bottom - (bar.rc.bottom - bar.rc.top), box.bottom);
    EXPECT_EQ("<absent>", ProtectedString("Alert", "AlertID"));

    ClickLink(alert, 1, 2);
    EXPECT_TRUE(browser_.WaitForCall("http://127.0.0.1:9/fix", kRunMs)) << EngineLogText();
    ASSERT_TRUE(EngineEnds());
    EXPECT_EQ("EV-100", ProtectedString("Alert", "AlertID"));
    EXPECT_FALSE(IsWindow(alert));
}

// Any process may ring the engine's doorbells: while the alert waits for the
// user, none shows a second one, takes the request or ends it.
TEST_F(AlertProgramTest, ForgedDoorbellsLeaveTheWaitingAlertAlone) {
    Scenario(Lines({"Status=0", "EventID=EV-400", "AlertWindow=1", "Version=4.0", "AlertTitle=Worm outbreak",
                    "ActionText1=Get the fix", "ActionURL1=http://127.0.0.1:9/fix", "Browser=1"}));
    StartScheduledRun();
    HWND alert = WaitForAlert();
    ASSERT_TRUE(alert) << EngineLogText();
    HWND window = WaitForWindow(VDUI_DIALOG_CLASS, Message(kEngineTitleId).c_str(), kRunMs);
    ASSERT_TRUE(window);
    for (UINT doorbell : {WM_SHOW_PING_ALERT, WM_NOTIFY_USER_UPDATE, WM_SHOW_SECURITY_ALERT, WM_SHOW_UPDATE_ALERT}) {
        DWORD_PTR answer = 0;
        EXPECT_TRUE(SendMessageTimeoutA(window, doorbell, 0, 0x1234, SMTO_ABORTIFHUNG, 5000, &answer)) << doorbell;
    }
    int alerts = 0;
    for (HWND found = nullptr; (found = FindWindowExA(nullptr, found, VDUI_ALERT_CLASS, nullptr)) != nullptr;) ++alerts;
    EXPECT_EQ(alerts, 1);
    EXPECT_FALSE(FindWindowA(html_host::kDialogClass, nullptr)) << "a page";
    EXPECT_EQ("<absent>", ProtectedString("Alert", "AlertID"));

    // The alert still waits, and its link still does its work.
    ClickLink(alert, 0, 1);
    EXPECT_TRUE(browser_.WaitForCall("http://127.0.0.1:9/fix", kRunMs)) << EngineLogText();
    ASSERT_TRUE(EngineEnds());
    EXPECT_EQ("EV-400", ProtectedString("Alert", "AlertID"));
    EXPECT_FALSE(ResultLogContains(kEngineLog, "alert window(s) still open closed at the end")) << EngineLogText();
}

TEST_F(AlertProgramTest, HtmlAlertOpensTheHostWindowWhichOutlivesTheEngine) {
    WriteScenario(R"({"status": {"hub": "1", "kdr": "1"}, "files": {"/alert.htm": "<title>Outbreak</title>"},
                      "alert": )" +
                  Lines({"Status=0", "EventID=EV-200", "AlertWindow=0", "AlertURL=" + ServerUrl("/alert.htm"),
                         "Browser=0"}) + "}");
    StartScheduledRun();
    ASSERT_TRUE(EngineEnds()) << EngineLogText();
    HWND window = WaitForWindow(html_host::kDialogClass, nullptr, 10000);
    ASSERT_TRUE(window) << EngineLogText();
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(504 + 2 * GetSystemMetrics(SM_CXDLGFRAME), outer.right - outer.left);
    EXPECT_EQ(431 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION), outer.bottom - outer.top);
    char title[256] = "";
    GetWindowTextA(window, title, sizeof(title));
    EXPECT_STREQ("Vandrel Bastion", title);
    EXPECT_EQ("EV-200", ProtectedString("Alert", "AlertID"));
    EXPECT_TRUE(host_.Running()) << "the page stays after the engine ended";
}

TEST_F(AlertProgramTest, AlertIdOf64CharactersComesBackInTheNextCheck) {
    std::string id = "EV-";
    while (id.size() < 64) id += char('0' + id.size() % 10);
    Scenario(Lines({"Status=0", "EventID=" + id, "AlertWindow=0", "AlertURL=http://127.0.0.1:9/alert", "Browser=1"}));
    StartScheduledRun();
    ASSERT_TRUE(EngineEnds()) << EngineLogText();
    EXPECT_TRUE(browser_.WaitForCall("http://127.0.0.1:9/alert", kRunMs));
    EXPECT_EQ(id, ProtectedString("Alert", "AlertID"));

    ClearRequests();
    Scenario("");
    StartScheduledRun();
    ASSERT_TRUE(EngineEnds()) << EngineLogText();
    bool told = false;
    for (const std::string& request : RequestLines())
        told |= request.find(kAlertPath) != std::string::npos &&
                request.find("[\"EventID\", \"" + id + "\"]") != std::string::npos;
    EXPECT_TRUE(told) << "the next alert check names the alert shown last";
}

// Without a mouse: the alert appears without the keyboard; switched to, Tab
// twice and Enter open "Remind me later", whose dialog takes Home, Down and
// Enter (the second choice).
TEST_F(AlertProgramTest, UpdateAlertAndRemindLaterByTheKeyboardAlone) {
    Scenario("", "Version=3.0\\n");
    StartScheduledRun();
    HWND alert = WaitForAlert();
    ASSERT_TRUE(alert) << EngineLogText();
    EXPECT_NE(alert, GetForegroundWindow());
    SetForegroundWindow(alert);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == alert; }, 10000));
    vd::testing::TypeKeys({VK_TAB, VK_TAB, VK_RETURN});
    HWND dialog = WaitForWindow(VDUI_DIALOG_CLASS, "Vandrel Bastion", kRunMs);
    ASSERT_TRUE(dialog) << EngineLogText();
    HWND list = nullptr;
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(list = GetDlgItem(dialog, 5101), CB_GETCOUNT, 0, 0) == 8; }, 10000));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == dialog; }, 10000));
    const DWORD second = static_cast<DWORD>(SendMessageA(list, CB_GETITEMDATA, 1, 0));
    vd::testing::TypeKeys({VK_HOME, VK_DOWN, VK_RETURN});
    ASSERT_TRUE(EngineEnds()) << EngineLogText();
    DWORD minutes = 0;
    EXPECT_EQ(0, ReadAgentProtectedDword("Update", "RemindLater", &minutes));
    EXPECT_EQ(second, minutes);
}

// Esc on an alert the user switched to dismisses it as its close link would:
// the run ends, a security alert counts as seen and opens no page, an update
// alert marks its entry, and the keyboard goes back to the window the user
// was typing in. The rows run in turn on one registry.
TEST_F(AlertProgramTest, EscDismissesTheAlertAndEndsTheRun) {
    struct Row {
        const char* what;
        std::string alert, kdrUpdate;
        bool entryMarked;
    };
    const Row rows[] = {
        {"security alert",
         Lines({"Status=0", "EventID=EV-500", "AlertWindow=1", "Version=4.0", "ActionText1=Get the fix",
                "ActionURL1=http://127.0.0.1:9/fix", "Browser=1"}),
         "", false},
        {"update alert", "", "Version=3.0\\n", true},
    };
    auto pump = [] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HWND typing = CreateWindowExA(0, "EDIT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200, nullptr,
                                      nullptr, nullptr, nullptr);
        SetForegroundWindow(typing);
        Scenario(row.alert, row.kdrUpdate);
        StartScheduledRun();
        HWND alert = WaitForAlert();
        ASSERT_TRUE(alert) << EngineLogText();
        SetForegroundWindow(alert);
        ASSERT_TRUE(WaitFor([&] { pump(); return GetForegroundWindow() == alert; }, 10000));
        vd::testing::TypeKeys({VK_ESCAPE});
        EXPECT_TRUE(WaitFor([&] { pump(); return !IsWindow(alert); }, kRunMs));
        EXPECT_TRUE(WaitFor([&] { pump(); return GetForegroundWindow() == typing; }, 10000));
        EXPECT_TRUE(WaitFor([&] { pump(); return WaitForSingleObject(engine_.get(), 0) == WAIT_OBJECT_0; }, kRunMs))
            << EngineLogText();
        EXPECT_EQ("EV-500", ProtectedString("Alert", "AlertID"));
        EXPECT_EQ(row.entryMarked, ProtectedString("Update", "LastEntryProcessed") != "<absent>");
        EXPECT_TRUE(browser_.Calls().empty());
        EXPECT_FALSE(FindWindowA(html_host::kDialogClass, nullptr)) << "a page";
        DestroyWindow(typing);
    }
}

TEST_F(AlertProgramTest, UpdateAlertRemindLaterStoresTheChoiceAndMovesTheJob) {
    Scenario("", "Version=3.0\\n");  // an update of the old format: show, remind later, close
    StartScheduledRun();
    HWND alert = WaitForAlert();
    ASSERT_TRUE(alert) << EngineLogText();
    ClickLink(alert, 1, 3);
    HWND dialog = WaitForWindow(VDUI_DIALOG_CLASS, "Vandrel Bastion", kRunMs);
    ASSERT_TRUE(dialog) << EngineLogText();
    // Found as soon as it exists: its controls and choices come a moment later.
    HWND list = nullptr;
    EXPECT_TRUE(WaitFor([&] { return SendMessageA(list = GetDlgItem(dialog, 5101), CB_GETCOUNT, 0, 0) == 8; }, 10000));
    SendMessageA(list, CB_SETCURSEL, 4, 0);  // 2 hours
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(EngineEnds()) << EngineLogText();
    DWORD minutes = 0;
    EXPECT_EQ(0, ReadAgentProtectedDword("Update", "RemindLater", &minutes));
    EXPECT_EQ(120u, minutes);
    const SavedJob job = ReadJob(job_);
    ASSERT_TRUE(job.found);
    EXPECT_GE(job.StartsInMinutes(), 118.0);
    EXPECT_LE(job.StartsInMinutes(), 121.0);
}

TEST_F(AlertProgramTest, IgnoreClosesTheUpdateAlertWithoutMarkingTheEntry) {
    Scenario("", "Version=4.0\\nActionText1=Not now\\nActionURL1=$IGNORE$\\n");
    StartScheduledRun();
    HWND alert = WaitForAlert();
    ASSERT_TRUE(alert) << EngineLogText();
    ClickLink(alert, 0, 1);
    ASSERT_TRUE(EngineEnds()) << EngineLogText();
    EXPECT_EQ("<absent>", ProtectedString("Update", "LastEntryProcessed"));
    EXPECT_TRUE(browser_.Calls().empty());
}

TEST_F(AlertProgramTest, ServerAnswersNeverStartALocalProgram) {
    // A program the answer names: it records its start if it ever runs.
    const std::string trap = folder_.path() + "\\x.exe";
    ASSERT_TRUE(CopyFileA((BinDir() + "\\VdRecorder.exe").c_str(), trap.c_str(), FALSE));
    std::string fileUrl = "file:///" + trap;
    for (char& c : fileUrl) c = c == '\\' ? '/' : c;
    for (const std::string& url : {trap, fileUrl}) {
        SCOPED_TRACE(url);
        Scenario(Lines({"Status=0", "EventID=EV-300", "AlertWindow=1", "Version=4.0", "ActionText1=Run it",
                        "ActionURL1=" + url, "Browser=1"}));
        StartScheduledRun();
        HWND alert = WaitForAlert();
        ASSERT_TRUE(alert) << EngineLogText();
        ClickLink(alert, 0, 1);
        ASSERT_TRUE(EngineEnds()) << EngineLogText();
        EXPECT_TRUE(ResultLogContains(kEngineLog, "Error launching AlertActionURL!; URL: '" + url + "'"))
            << EngineLogText();
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((trap + ".calls").c_str())) << "the program ran";
    EXPECT_TRUE(browser_.Calls().empty());
}

}  // namespace
}  // namespace vd::testing
