// The update options dialogs on their thread, driven as a user would: found
// by title, clicked with BM_CLICK, judged by the registry and the counts.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>

#include "dashboard/controllers.h"
#include "dashboard/tests/skinned_dialogs.h"
#include "support/testing/keyboard.h"
#include "dashboard/update_options.h"
#include "dashboard/update_values.h"
#include "interfaces/vduilib.h"
#include "support/owners.h"
#include "support/settings.h"
#include "support/testing/registry_fixture.h"
#include "support/testing/testkit.h"

namespace vd::dash {
namespace {

using testing::ClickControl;
using testing::WaitForSkinnedDialog;

// Every wait in these tests, whether for a dialog appearing, a window going or a busy count
// settling, gives up after this many milliseconds.
constexpr DWORD kWaitMs = 10000;

class UpdateOptionsTest : public vd::testing::SuiteRegistryTest {
protected:
    static void SetUpTestSuite() {
        // The UI library is loaded once for the whole suite from the binaries folder, and its
        // exported InitVduilib must be found and return 0 before any dialog can be shown.
        uiLibrary_ = LoadLibraryA((vd::testing::BinDir() + "\\VduiLib.dll").c_str());
        auto init = reinterpret_cast<PFN_InitVduilib>(reinterpret_cast<void*>(GetProcAddress(uiLibrary_, "InitVduilib")));
        ASSERT_TRUE(init && init() == 0);
    }

    void SetUp() override {
        SuiteRegistryTest::SetUp();
        // A fresh app with its main window is built for each test and reset in TearDown before the
        // base fixture's own TearDown runs.
        app_ = std::make_unique<DashboardApp>(MakeDashboardController);
        ASSERT_EQ(app_->resources().LoadNextToProgram(nullptr, true), 1);
        ASSERT_EQ(app_->CreateMainWindow(), 0u);
    }
    void TearDown() override {
        app_.reset();
        SuiteRegistryTest::TearDown();
    }

    static HWND WaitForDialog(const char* title, int control) { return WaitForSkinnedDialog(title, control, kWaitMs); }
    static void Click(HWND dialog, int control) { ClickControl(dialog, control); }
    static bool IsChecked(HWND dialog, int control) {
        return SendMessageA(GetDlgItem(dialog, control), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    // Polls until the handle no longer names a window; false once kWaitMs has passed.
    bool WaitGone(HWND dialog) { return vd::testing::WaitFor([&] { return !IsWindow(dialog); }, kWaitMs); }

    // Runs the update command on the default tab, then waits for a dialog with the options title
    // that has IDC_UPDATE_NOW; null when none appears.
    HWND OpenOptions() {
        EXPECT_EQ(app_->RunCommand({DASH_CMD_UPDATE, DASH_TAB_DEFAULT}), 0u);
        return WaitForDialog(app_->Message(MSG_UPDATE_OPTIONS_TITLE).c_str(), IDC_UPDATE_NOW);
    }
    HWND OpenSettings(HWND options) {
        Click(options, IDC_UPDATE_SETTINGS);
        // The settings and alert dialogs share one title, so the control passed, IDC_AUTO_OFF here
        // or IDC_ALERTS_SHOW below, is what tells the two apart.
        return WaitForDialog(app_->Message(MSG_SETTINGS_TITLE).c_str(), IDC_AUTO_OFF);
    }
    HWND OpenAlerts(HWND settings) {
        Click(settings, IDC_SETTINGS_ALERTS);
        return WaitForDialog(app_->Message(MSG_SETTINGS_TITLE).c_str(), IDC_ALERTS_SHOW);
    }
    // Closes the options and waits until the program would end.
    void CloseOptions(HWND options) {
        Click(options, IDC_UPDATE_CLOSE);
        // A busy count of 0 means the dialog thread has let go of its count, and the controller
        // for the command must be gone by then.
        EXPECT_TRUE(vd::testing::WaitFor([&] { return app_->busy() == 0; }, kWaitMs));
        EXPECT_EQ(app_->Controller(DASH_CMD_UPDATE), nullptr);
    }

    static DWORD Stored(const char* sub, const char* name) {
        // When the read leaves this untouched the result stays 0xFFFFFFFF, which the rows below
        // use for a value that is not stored.
        DWORD value = 0xFFFFFFFF;
        ReadAgentProtectedDword(sub, name, &value);
        return value;
    }
    static void Store(const char* sub, const char* name, DWORD value) {
        // An ASSERT in this helper returns only from the helper, so a failed write does not by
        // itself end the calling test.
        ASSERT_EQ(WriteAgentProtected(sub, name, REG_DWORD, &value, sizeof(value)), 0);
    }

    static HMODULE uiLibrary_;
    std::unique_ptr<DashboardApp> app_;
};
HMODULE UpdateOptionsTest::uiLibrary_ = nullptr;

TEST_F(UpdateOptionsTest, OptionsShowTheirTextsAndHoldTheProgram) {
    HWND options = OpenOptions();
    ASSERT_NE(options, nullptr);
    char text[800] = "";
    GetDlgItemTextA(options, IDC_UPDATE_TEXT, text, sizeof(text));
    EXPECT_EQ(std::string(text), app_->Message(MSG_UPDATE_OPTIONS_TEXT));
    // Two counts for the controller, one for its dialog thread.
    EXPECT_EQ(app_->busy(), 3);
    CloseOptions(options);
}

TEST_F(UpdateOptionsTest, AutomaticChecksChangeOnlyWhenChosen) {
    // Each row gives the value stored before, where 0xFFFFFFFF means none; the radio button
    // clicked, where 0 means none; and the value expected after OK.
    struct Row { const char* what; DWORD stored; int click; DWORD expected; };
    const Row rows[] = {
        {"unset, OK unchanged: nothing written", 0xFFFFFFFF, 0, 0xFFFFFFFF},
        {"3 to automatic checks only", 3, IDC_AUTO_CHECK, 1},
        {"1 to background download", 1, IDC_AUTO_DOWNLOAD, 2},
        {"2 to no checks", 2, IDC_AUTO_OFF, 0},
        {"0 to install when told", 0, IDC_AUTO_INSTALL, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from an emptied tree, so the value written by the previous row cannot
        // leak into the next.
        vd::testing::DeleteSuiteTree();
        if (row.stored != 0xFFFFFFFF) Store("Update", "AutoCheckUpd", row.stored);
        HWND options = OpenOptions();
        HWND settings = OpenSettings(options);
        ASSERT_NE(settings, nullptr);
        // The stored value picks the radio button expected to be checked: 0 off, 1 check, 2
        // download, anything else install. For example, the unset 0xFFFFFFFF is none of 0, 1 or 2,
        // so it shows IDC_AUTO_INSTALL.
        const int shown = row.stored == 0 ? IDC_AUTO_OFF : row.stored == 1 ? IDC_AUTO_CHECK
                          : row.stored == 2 ? IDC_AUTO_DOWNLOAD : IDC_AUTO_INSTALL;
        EXPECT_TRUE(IsChecked(settings, shown));
        EXPECT_EQ(app_->busy(), 4);  // the settings dialog holds one more
        if (row.click) Click(settings, row.click);
        Click(settings, IDC_SETTINGS_OK);
        ASSERT_TRUE(WaitGone(settings));
        // Once the settings dialog has closed and let go of its count, the busy count is back to
        // the 3 held with the options open.
        EXPECT_TRUE(vd::testing::WaitFor([&] { return app_->busy() == 3; }, kWaitMs));
        EXPECT_EQ(Stored("Update", "AutoCheckUpd"), row.expected);
        CloseOptions(options);
    }
}

// Without a mouse: Tab to "Settings...", Enter opens it on the stored
// choice, the arrows move between the choices, Enter accepts and Esc cancels
// the settings; Esc closes the options.
TEST_F(UpdateOptionsTest, KeyboardAloneChoosesAndCloses) {
    struct Row { const char* what; std::initializer_list<WORD> keys; DWORD expected; };
    const Row rows[] = {
        {"Down then Enter: background download", {VK_DOWN, VK_RETURN}, 2},
        {"Down then Esc: kept", {VK_DOWN, VK_ESCAPE}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row stores 3 again, so both rows start with the same choice shown.
        Store("Update", "AutoCheckUpd", 3);
        HWND options = OpenOptions();
        ASSERT_NE(options, nullptr);
        // Typed keys go to the foreground window, so each TypeKeys first waits for the intended
        // dialog to be in front.
        ASSERT_TRUE(vd::testing::WaitFor([&] { return GetForegroundWindow() == options; }, kWaitMs));
        vd::testing::TypeKeys({VK_TAB, VK_RETURN});
        HWND settings = WaitForDialog(app_->Message(MSG_SETTINGS_TITLE).c_str(), IDC_AUTO_OFF);
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(vd::testing::WaitFor([&] { return GetForegroundWindow() == settings; }, kWaitMs));
        vd::testing::TypeKeys(row.keys);
        ASSERT_TRUE(WaitGone(settings));
        EXPECT_EQ(Stored("Update", "AutoCheckUpd"), row.expected);
        ASSERT_TRUE(vd::testing::WaitFor([&] { return GetForegroundWindow() == options; }, kWaitMs));
        vd::testing::TypeKeys({VK_ESCAPE});
        EXPECT_TRUE(WaitGone(options));
        // Esc ends the options dialog and its thread, so every count is released.
        EXPECT_TRUE(vd::testing::WaitFor([&] { return app_->busy() == 0; }, kWaitMs));
    }
}

TEST_F(UpdateOptionsTest, CancelKeepsTheStoredValue) {
    Store("Update", "AutoCheckUpd", 3);
    HWND options = OpenOptions();
    HWND settings = OpenSettings(options);
    ASSERT_NE(settings, nullptr);
    // A different choice is clicked but then cancelled, so the stored 3 must survive.
    Click(settings, IDC_AUTO_OFF);
    Click(settings, IDC_SETTINGS_CANCEL);
    ASSERT_TRUE(WaitGone(settings));
    EXPECT_EQ(Stored("Update", "AutoCheckUpd"), 3u);
    CloseOptions(options);
}

TEST_F(UpdateOptionsTest, AlertOptionsRepairAndWriteTheAlertValues) {
    Store("Alert", "DisplaySecurityAlert", 5);
    Store("Alert", "PlayUpdateAlertSound", 0);
    HWND options = OpenOptions();
    HWND settings = OpenSettings(options);
    ASSERT_NE(settings, nullptr);
    HWND alerts = OpenAlerts(settings);
    ASSERT_NE(alerts, nullptr);
    // Read as soon as the options opened: the stored 5 is written back as 1.
    EXPECT_EQ(Stored("Alert", "DisplaySecurityAlert"), 1u);
    EXPECT_TRUE(IsChecked(alerts, IDC_ALERTS_SHOW));
    EXPECT_TRUE(IsChecked(alerts, IDC_ALERTS_SECURITY_SOUND));
    EXPECT_FALSE(IsChecked(alerts, IDC_ALERTS_UPDATE_SOUND));
    // Five counts: three with the options open, one more for the settings dialog and one more for
    // the alert dialog.
    EXPECT_EQ(app_->busy(), 5);

    // A second start of the update options brings the alert options forward
    // from behind another window.
    HWND elsewhere = CreateWindowExA(0, "STATIC", "elsewhere", WS_POPUP | WS_VISIBLE, 0, 0, 80, 40, nullptr, nullptr,
                                     nullptr, nullptr);
    SetForegroundWindow(elsewhere);
    EXPECT_EQ(GetForegroundWindow(), elsewhere);
    // The command is run again while the controller still exists; it must succeed, and the
    // controller must name the topmost dialog, the alerts, as its front dialog.
    EXPECT_EQ(app_->RunCommand({DASH_CMD_UPDATE, DASH_TAB_DEFAULT}), 0u);
    auto* controller = static_cast<UpdateOptionsController*>(app_->Controller(DASH_CMD_UPDATE));
    EXPECT_EQ(controller->frontDialog(), alerts);
    EXPECT_TRUE(vd::testing::WaitFor([&] { return GetForegroundWindow() == alerts; }, kWaitMs))
        << "in front: " << GetForegroundWindow();
    DestroyWindow(elsewhere);

    // The security sound box goes from checked to unchecked (0), the update sound box from
    // unchecked to checked (1), and hiding sets DisplaySecurityAlert to 0.
    Click(alerts, IDC_ALERTS_HIDE);
    Click(alerts, IDC_ALERTS_SECURITY_SOUND);
    Click(alerts, IDC_ALERTS_UPDATE_SOUND);
    Click(alerts, IDC_ALERTS_OK);
    ASSERT_TRUE(WaitGone(alerts));
    EXPECT_EQ(Stored("Alert", "DisplaySecurityAlert"), 0u);
    EXPECT_EQ(Stored("Alert", "PlaySecurityAlertSound"), 0u);
    EXPECT_EQ(Stored("Alert", "PlayUpdateAlertSound"), 1u);
    // With the alerts closed, the settings dialog becomes the front dialog again; once it closes
    // too, there is none.
    EXPECT_EQ(controller->frontDialog(), settings);
    Click(settings, IDC_SETTINGS_CANCEL);
    ASSERT_TRUE(WaitGone(settings));
    EXPECT_EQ(controller->frontDialog(), nullptr);
    CloseOptions(options);
}

TEST_F(UpdateOptionsTest, TheClosedDialogIsNeverPostedTo) {
    HWND options = OpenOptions();
    ASSERT_NE(options, nullptr);
    auto* controller = static_cast<UpdateOptionsController*>(app_->Controller(DASH_CMD_UPDATE));
    EXPECT_EQ(controller->dialog(), options);
    EXPECT_EQ(controller->Activate(), 0u);
    // Closed, and not yet reported to the main window (whose messages this
    // thread does not take meanwhile): the handle is already cleared.
    Click(options, IDC_UPDATE_CLOSE);
    // At most 500 waits of 20 ms, about ten seconds, for the window to go.
    for (int i = 0; i < 500 && IsWindow(options); ++i) Sleep(20);
    ASSERT_FALSE(IsWindow(options));
    // The same controller is still registered because its end has not yet been handled, yet its
    // dialog handle must already be null.
    ASSERT_EQ(app_->Controller(DASH_CMD_UPDATE), controller);
    EXPECT_EQ(controller->dialog(), nullptr);
    EXPECT_EQ(controller->Activate(), DWORD(ERROR_INVALID_WINDOW_HANDLE)) << "nothing to bring forward";
    EXPECT_TRUE(vd::testing::WaitFor([&] { return app_->busy() == 0; }, kWaitMs));
}

TEST_F(UpdateOptionsTest, TheProgramsEndClosesTheDialogsAsTheirCancelWould) {
    // Stored as 1 and then clicked without OK, so ending the program must leave the 1 unchanged.
    Store("Alert", "PlaySecurityAlertSound", 1);
    HWND options = OpenOptions();
    HWND settings = OpenSettings(options);
    ASSERT_NE(settings, nullptr);
    HWND alerts = OpenAlerts(settings);
    ASSERT_NE(alerts, nullptr);
    Click(alerts, IDC_ALERTS_SECURITY_SOUND);  // chosen, never accepted

    // What a WM_QUIT from anywhere leads to: the main window goes with its controllers.
    app_->DestroyMainWindow();
    // These checks expect the dialogs already gone when DestroyMainWindow returns, with no wait in
    // between.
    EXPECT_FALSE(IsWindow(alerts));
    EXPECT_FALSE(IsWindow(settings));
    EXPECT_FALSE(IsWindow(options));
    EXPECT_EQ(app_->busy(), 2) << "only the controller's own counts are left";
    EXPECT_EQ(Stored("Alert", "PlaySecurityAlertSound"), 1u);
}

}  // namespace
}  // namespace vd::dash
