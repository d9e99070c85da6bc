// The main window's protocol: forwarded starts, the record queue behind the
// posted messages, and the controllers' busy counts.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <vector>

#include "dashboard/dashboard_app.h"
#include "support/result_log.h"
#include "support/testing/testkit.h"

namespace vd::dash {
namespace {

// What the fake controllers did, and what they answer.
struct Script {
    DWORD startResult = 0;
    DWORD showResult = 0;
    std::vector<std::string> calls;
};
Script g_script;

class FakeController : public CommandController {
public:
    explicit FakeController(LONG command) : CommandController(WM_DASH_DIALOG_DONE, command) {}
    DWORD Start() override { return Record("start", g_script.startResult); }
    DWORD Stop() override { return Record("stop", 0); }
    DWORD Show(LONG tab) override { return Record("show " + std::to_string(tab), g_script.showResult); }
    DWORD Activate() override { return Record("activate", 0); }
    DWORD OnFinished(DWORD_PTR result) override { return Record("finished " + std::to_string(result), 0); }

private:
    DWORD Record(const std::string& call, DWORD result) {
        g_script.calls.push_back(std::to_string(command()) + " " + call);
        return result;
    }
};

std::unique_ptr<CommandController> MakeFake(DashboardApp&, LONG command) {
    if (command != DASH_CMD_START && command != DASH_CMD_UPDATE) return nullptr;
    return std::make_unique<FakeController>(command);
}

class DashboardAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_script = Script();
        app_ = std::make_unique<DashboardApp>(MakeFake);
        ASSERT_EQ(app_->CreateMainWindow(), 0u);
    }
    void TearDown() override { app_.reset(); }

    // Lets the main window take what was posted to it.
    void Pump() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) quit_ = true;
            DispatchMessageA(&message);
        }
    }

    LRESULT CopyData(ULONG_PTR word, DWORD size, const void* data) {
        COPYDATASTRUCT record = {word, size, const_cast<void*>(data)};
        return SendMessageA(app_->window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    }

    std::unique_ptr<DashboardApp> app_;
    bool quit_ = false;
};

TEST_F(DashboardAppTest, ForwardedStartsMustBeWholeCommandRecords) {
    const DashboardCommand command{DASH_CMD_START, DASH_TAB_TWL};
    const char shortRecord[4] = {};
    EXPECT_EQ(CopyData(0, 4, shortRecord), FALSE);
    EXPECT_EQ(CopyData(0, 12, "twelve bytes"), FALSE);
    EXPECT_EQ(CopyData(1, sizeof(command), &command), FALSE);
    EXPECT_EQ(CopyData(0, sizeof(command), nullptr), FALSE);
    Pump();
    EXPECT_TRUE(g_script.calls.empty());

    EXPECT_EQ(CopyData(0, sizeof(command), &command), TRUE);
    Pump();
    const std::vector<std::string> expected = {"4000 start", "4000 show 5002"};
    EXPECT_EQ(g_script.calls, expected);
    EXPECT_EQ(app_->busy(), 2);
}

TEST_F(DashboardAppTest, PostedMessagesWithoutRecordsAreIgnored) {
    ASSERT_EQ(app_->RunCommand({DASH_CMD_UPDATE, DASH_TAB_DEFAULT}), 0u);
    // Another process rings every bell, with values that look like pointers.
    PostMessageA(app_->window(), WM_DASH_DIALOG_DONE, DASH_CMD_UPDATE, 0x1234);
    PostMessageA(app_->window(), WM_DASH_HOST_EVENT, DASH_CMD_UPDATE, 0x5678);
    PostMessageA(app_->window(), WM_DASH_COMMAND, 0, 0x9abc);
    Pump();
    EXPECT_NE(app_->Controller(DASH_CMD_UPDATE), nullptr);
    EXPECT_EQ(app_->busy(), 2);

    // The controller's own record ends it, and the last count ends the program.
    ASSERT_TRUE(app_->PostDialogDone(DASH_CMD_UPDATE, 1006));
    Pump();
    EXPECT_EQ(app_->Controller(DASH_CMD_UPDATE), nullptr);
    EXPECT_EQ(app_->busy(), 0);
    EXPECT_TRUE(quit_);
    EXPECT_EQ(g_script.calls.back(), "4001 stop");
    EXPECT_EQ(g_script.calls[g_script.calls.size() - 2], "4001 finished 1006");
}

TEST_F(DashboardAppTest, HostEventsCarryACopyOfTheirValue) {
    ASSERT_EQ(app_->RunCommand({DASH_CMD_START, DASH_TAB_DEFAULT}), 0u);
    VARIANT address;
    VariantInit(&address);
    V_VT(&address) = VT_BSTR;
    V_BSTR(&address) = SysAllocString(L"vdp://C:\\x\\bnui.dll::VdDash.htm?AppId=");
    ASSERT_TRUE(app_->PostHostEvent(DASH_CMD_START, address));
    VariantClear(&address);  // the queue holds its own copy
    Pump();
    EXPECT_EQ(app_->Controller(DASH_CMD_START), nullptr);
    EXPECT_EQ(app_->busy(), 0);
}

TEST_F(DashboardAppTest, FailedCommandsLeaveNoCountsBehind) {
    EXPECT_EQ(app_->RunCommand({4711, DASH_TAB_DEFAULT}), DASH_ERR_NO_MEMORY);
    g_script.startResult = 1014;
    EXPECT_EQ(app_->RunCommand({DASH_CMD_UPDATE, DASH_TAB_DEFAULT}), 1014u);
    EXPECT_EQ(app_->busy(), 0);
    g_script.startResult = 0;
    g_script.showResult = 5;
    EXPECT_EQ(app_->RunCommand({DASH_CMD_START, DASH_TAB_KDR}), 5u);
    EXPECT_EQ(app_->Controller(DASH_CMD_START), nullptr);
    EXPECT_EQ(app_->busy(), 0);

    // A live controller whose later Show fails leaves the map with its counts.
    g_script.showResult = 0;
    ASSERT_EQ(app_->RunCommand({DASH_CMD_START, DASH_TAB_KDR}), 0u);
    ASSERT_EQ(app_->RunCommand({DASH_CMD_UPDATE, DASH_TAB_DEFAULT}), 0u);
    EXPECT_EQ(app_->busy(), 4);
    g_script.showResult = 7;
    EXPECT_EQ(app_->RunCommand({DASH_CMD_START, DASH_TAB_TWL}), 7u);
    EXPECT_EQ(app_->Controller(DASH_CMD_START), nullptr);
    EXPECT_NE(app_->Controller(DASH_CMD_UPDATE), nullptr);
    EXPECT_EQ(app_->busy(), 2);
}

// A start that fails ends the dashboard without a window: the reason is
// logged where the agent logs.
TEST_F(DashboardAppTest, ACommandThatCannotBeShownIsLogged) {
    g_script.startResult = 0x80010108;  // the HTML host's server had ended
    ASSERT_TRUE(app_->PostCommand({DASH_CMD_UPDATE, DASH_TAB_DEFAULT}));
    Pump();
    EXPECT_TRUE(vd::testing::ResultLogContains(
        kAgentLogCategory, "Dashboard: command 4001 (tab 5000) could not be shown; error 0x80010108"));
}

}  // namespace
}  // namespace vd::dash
