#include <gtest/gtest.h>

#include "agent_state.h"
#include "main_window.h"
#include "support/testing/testkit.h"
#include "support/window_hand_off.h"

namespace vd::agent {
namespace {

// References held on a model besides the caller's own.
ULONG OtherReferences(adf::MenuModel* model) {
    model->AddRef();
    return model->Release() - 1;
}

TEST(MainWindow, AdoptsRebuiltMenusAndCannotBeClosed) {
    AgentState& agent = Agent();
    agent.instance = GetModuleHandleA(nullptr);
    ASSERT_NE(CreateMainWindow(agent), nullptr);
    EXPECT_EQ(FindWindowA(kAgentWindowClass, kAgentWindowClass), agent.window);
    EXPECT_FALSE(IsWindowVisible(agent.window));
    EXPECT_NE(agent.taskbarCreatedMessage, 0u);

    ComPtr<adf::MenuModel> first(adf::MenuModel::Create());
    ComPtr<adf::MenuModel> second(adf::MenuModel::Create());
    EXPECT_TRUE(SendHandOff(agent.window, agent.handOffs, WM_AGENT_ADOPT_MENU, 0, first.get()));
    EXPECT_EQ(agent.menu.get(), first.get());
    EXPECT_EQ(OtherReferences(first.get()), 1u);
    EXPECT_TRUE(SendHandOff(agent.window, agent.handOffs, WM_AGENT_ADOPT_MENU, 0, second.get()));
    EXPECT_EQ(agent.menu.get(), second.get());
    EXPECT_EQ(OtherReferences(first.get()), 0u);  // the old model was released
    EXPECT_EQ(OtherReferences(second.get()), 1u);

    // A model the agent did not hand over is never adopted, even a real one.
    SendMessageA(agent.window, WM_AGENT_ADOPT_MENU, 0, reinterpret_cast<LPARAM>(first.get()));
    EXPECT_EQ(agent.menu.get(), second.get());
    EXPECT_EQ(OtherReferences(first.get()), 0u);
    EXPECT_TRUE(vd::testing::ResultLogContains(kAgentLogCategory,
                                               "Ignored a menu model message: its data was not handed over by the agent."));

    SendMessageA(agent.window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(agent.window));
    SendMessageA(agent.window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(agent.window)) << "only the Exit command and Shutdown end the agent";
    // Ids that are no command get default processing; the window stays.
    for (WPARAM id : {101, 104, 106, 108, 700, 706}) SendMessageA(agent.window, WM_COMMAND, id, 0);
    EXPECT_TRUE(IsWindow(agent.window));
    // A start request at an address the agent never handed over is not read.
    for (LPARAM foreign : {LPARAM(0), LPARAM(0x10), LPARAM(-1)}) SendMessageA(agent.window, WM_COMMAND, 100, foreign);
    EXPECT_EQ(agent.lockCount, 0) << "no handler start began";
    EXPECT_TRUE(vd::testing::ResultLogContains(kAgentLogCategory,
                                               "Ignored command 100: its data was not handed over by the agent."));

    HWND window = agent.window;
    TeardownAgent(agent);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(agent.menu.get(), nullptr);
    EXPECT_EQ(OtherReferences(second.get()), 0u);
}

}  // namespace
}  // namespace vd::agent
