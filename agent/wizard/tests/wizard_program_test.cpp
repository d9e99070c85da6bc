// A whole-program run of the agent's welcome wizard: the pages of the suite
// and two applications shown in order, driven with the buttons, and gone
// afterwards.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include "agent_suite.h"
#include "interfaces/welcome_pages.h"
#include "support/dpi.h"
#include "support/result_log.h"
#include "support/settings.h"
#include "support/testing/keyboard.h"
#include "support/testing/registry_fixture.h"
#include "support/testing/testkit.h"
#include "wow_fixture.h"

namespace vd::agent {
namespace {

using namespace vd::agent::testing;
using vd::testing::WaitFor;

constexpr DWORD kWaitMs = 20000;

bool ValueExists(const char* sub, const char* name) {
    char path[MAX_PATH];
    AgentKeyPath(sub, path, sizeof(path));
    return SHGetValueA(HKEY_LOCAL_MACHINE, path, name, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

class WizardProgramTest : public vd::testing::SuiteRegistryTest {
protected:
    void TearDown() override {
        StopAgent(agent_.get());
        SuiteRegistryTest::TearDown();
    }

    // The suite's page (class 15) and two applications' (10 and 20); a third
    // would come first, but its procedure is missing.
    void WritePages() {
        const DWORD one = 1;
        ASSERT_EQ(WriteSetting(HKEY_LOCAL_MACHINE, kAgentKeyPath, "ShowWelcome", REG_DWORD, &one, sizeof(one), 0),
                  ERROR_SUCCESS);
        WritePage("WoW", pages_.Background("WELCOME"), "", "", "The suite", 15);
        WriteAppId("KDR");
        WritePage("Apps\\KDR\\WoW", pages_.Background("2"), pages_.Template(), pages_.Procedure(), "Antivirus", 20);
        WriteAppId("TWL");
        WritePage("Apps\\TWL\\WoW", pages_.Background("1"), pages_.Template(), pages_.Procedure(), "Firewall", 10);
        WriteAppId("GXE");
        WritePage("Apps\\GXE\\WoW", pages_.Background("1"), pages_.Template(), pages_.Procedure("Missing"),
                  "Anti-spam", 5);
    }

    AgentSuiteCopy suite_;
    WowPages pages_;
    Handle agent_;
};

TEST_F(WizardProgramTest, ShowsThePagesInOrderOnceAndThenSignalsTheInstaller) {
    WritePages();
    Handle event(CreateEventA(nullptr, TRUE, FALSE, "VdWizardTestEvent"));
    ASSERT_TRUE(event);

    agent_ = suite_.StartAgent("/nosplash /event:VdWizardTestEvent");
    HWND wizard = WaitForWizard(kWaitMs);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));  // set only afterwards

    // Class 10, the suite's 15, then 20.
    struct Step {
        int click;  // 0: look only
        const char* state;
    };
    const Step steps[] = {
        {0, "Firewall | 6 &Next > | back off"},
        {VDWOW_BUTTON_NEXT, "The suite | 6 &Next > | back on"},
        {VDWOW_BUTTON_BACK, "Firewall | 6 &Next > | back off"},
        {VDWOW_BUTTON_NEXT, "The suite | 6 &Next > | back on"},
        {VDWOW_BUTTON_NEXT, "Antivirus | 5 &Finish | back on"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state);
        if (step.click) {
            ASSERT_TRUE(ClickButton(wizard, step.click));
        }
        EXPECT_TRUE(WaitFor([&] { return WizardState(wizard) == step.state; }, kWaitMs)) << WizardState(wizard);
    }
    ASSERT_TRUE(ClickButton(wizard, VDWOW_BUTTON_FINISH));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(wizard); }, kWaitMs));
    EXPECT_EQ(WaitForSingleObject(event.get(), kWaitMs), WAIT_OBJECT_0);

    // What the pages were told: the firewall's twice (first, then back to it), the antivirus's last.
    const std::vector<std::string> calls = pages_.PageCalls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0], "shown 00010000 Firewall");
    EXPECT_EQ(calls[2], "shown 00010000 Firewall");
    EXPECT_EQ(calls[4], "shown 00000001 Antivirus");
    EXPECT_EQ(calls[5].substr(0, 8), "rects 0 ");

    for (const char* sub : {"WoW", "Apps\\KDR\\WoW", "Apps\\TWL\\WoW", "Apps\\GXE\\WoW"}) {
        EXPECT_FALSE(ValueExists(sub, "Background")) << sub;
    }
    EXPECT_FALSE(ValueExists(nullptr, "ShowWelcome"));
    for (const char* line : {"ShowWelcome registry under agent is:1",
                             "WoW screen registry info obj for KDR added at the end.",
                             "WoW screen registry info obj for TWL added in the list before hub.",
                             "WoW screen registry info obj for GXE added in the list before hub.",
                             "Invalid Dialog procedure provided for GXE",
                             "SetEvent(VdWizardTestEvent) for VIS is called."}) {
        EXPECT_TRUE(vd::testing::ResultLogContains(kAgentLogCategory, line)) << line;
    }
}

// By the keyboard alone: Enter presses the button that has the keyboard, else
// Next or Finish; Tab goes from Next round to Back; Esc closes the wizard as
// its caption's close button does, and the installer hears it ended.
TEST_F(WizardProgramTest, KeyboardAloneMovesThroughThePagesAndEscCloses) {
    WritePages();
    Handle event(CreateEventA(nullptr, TRUE, FALSE, "VdWizardKeysEvent"));
    ASSERT_TRUE(event);
    agent_ = suite_.StartAgent("/nosplash /event:VdWizardKeysEvent");
    HWND wizard = WaitForWizard(kWaitMs);
    ASSERT_NE(wizard, nullptr);
    SetForegroundWindow(wizard);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == wizard; }, kWaitMs));
    struct Step {
        std::initializer_list<WORD> keys;
        const char* state;
    };
    const Step steps[] = {
        {{}, "Firewall | 6 &Next > | back off"},
        {{VK_RETURN}, "The suite | 6 &Next > | back on"},
        {{VK_TAB, VK_RETURN}, "Firewall | 6 &Next > | back off"},
        {{VK_RETURN}, "The suite | 6 &Next > | back on"},
        {{VK_RETURN}, "Antivirus | 5 &Finish | back on"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state);
        vd::testing::TypeKeys(step.keys, 100);
        EXPECT_TRUE(WaitFor([&] { return WizardState(wizard) == step.state; }, kWaitMs)) << WizardState(wizard);
    }
    vd::testing::TypeKeys({VK_ESCAPE});
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(wizard); }, kWaitMs));
    EXPECT_EQ(WaitForSingleObject(event.get(), kWaitMs), WAIT_OBJECT_0);
}

// A new density (sent from another process here, so its rectangle is not
// read): the page's picture, the window and the buttons grow with it from
// where the wizard stands.
TEST_F(WizardProgramTest, FollowsADensityChange) {
    WritePages();
    agent_ = suite_.StartAgent("/nosplash");
    HWND wizard = WaitForWizard(kWaitMs);
    ASSERT_NE(wizard, nullptr);
    RECT client{}, window{}, next{};
    GetClientRect(wizard, &client);
    GetWindowRect(wizard, &window);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutA(wizard, WM_DPICHANGED, MAKEWPARAM(144, 144), 0x1234, SMTO_ABORTIFHUNG, 5000,
                                    &answer));
    RECT grown{}, moved{};
    GetClientRect(wizard, &grown);
    GetWindowRect(wizard, &moved);
    EXPECT_EQ(MulDiv(client.right, 3, 2), grown.right);
    EXPECT_EQ(MulDiv(client.bottom, 3, 2), grown.bottom);
    EXPECT_EQ(window.left, moved.left);
    EXPECT_EQ(window.top, moved.top);
    GetWindowRect(GetDlgItem(wizard, VDWOW_BUTTON_NEXT), &next);
    MapWindowPoints(nullptr, wizard, reinterpret_cast<POINT*>(&next), 2);
    EXPECT_EQ(129, next.right - next.left);  // 86 x 1.5
    EXPECT_EQ(33, next.bottom - next.top);
    EXPECT_EQ(grown.right - 174, next.left);  // 116 x 1.5 from the right
    EXPECT_EQ(grown.bottom - 83, next.top);   // 55 x 1.5 from the bottom, rounded
}

}  // namespace
}  // namespace vd::agent
