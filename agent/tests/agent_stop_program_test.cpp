// VdStop against an agent in each phase of its start: just started (not yet
// answering), showing its splash, showing its welcome wizard. Each time the
// agent's process ends through its own shutdown and VdStop says so only then.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "agent_suite.h"
#include "interfaces/welcome_pages.h"
#include "support/process.h"
#include "support/settings.h"
#include "support/testing/registry_fixture.h"
#include "support/testing/testkit.h"
#include "wow_fixture.h"

namespace vd::agent {
namespace {

using namespace vd::agent::testing;
using vd::testing::WaitFor;

constexpr DWORD kPhaseMs = 30000;
constexpr DWORD kStopMs = 60000;

struct StopCase {
    const char* phase;
    const char* arguments;
    // The window the agent shows when VdStop runs; null: none yet.
    HWND (*shows)(HANDLE agent);
};

HWND Wizard(HANDLE) { return WaitForWizard(kPhaseMs); }
HWND Splash(HANDLE agent) {
    HWND splash = nullptr;
    WaitFor([&] { return (splash = SplashOf(agent)) != nullptr; }, kPhaseMs);
    return splash;
}

const StopCase kCases[] = {
    {"at once", "", nullptr},
    {"during the splash", "", Splash},
    {"during the wizard", "/nosplash", Wizard},
};

class AgentStopProgramTest : public vd::testing::SuiteRegistryTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(RegisterAgentProxies()); }
    void TearDown() override {
        StopAgent(agent_.get());
        SuiteRegistryTest::TearDown();
    }
    // The suite's own welcome page as Setup registers it, and an update
    // engine start due after the start-up.
    void RegisterStartupWork() {
        const DWORD one = 1;
        for (const char* name : {"ShowWelcome", "VDUpdateExe"})
            ASSERT_EQ(WriteSetting(HKEY_LOCAL_MACHINE, kAgentKeyPath, name, REG_DWORD, &one, sizeof one, 0),
                      ERROR_SUCCESS);
        WritePage("WoW", pages_.Background("WELCOME"), "", "", "The suite");
    }
    // VdStop succeeds, and the agent has ended when it returns, by its own
    // shutdown (a killed or crashed agent has another exit code).
    void ExpectVdStopEndsTheAgent() {
        DWORD exitCode = 1;
        ASSERT_TRUE(vd::testing::RunProcess("\"" + suite_.File("VdStop.exe") + "\" 30", kStopMs, &exitCode));
        EXPECT_EQ(exitCode, 0u);
        ASSERT_EQ(WaitForSingleObject(agent_.get(), 0), WAIT_OBJECT_0);
        DWORD agentExit = STILL_ACTIVE;
        GetExitCodeProcess(agent_.get(), &agentExit);
        EXPECT_EQ(agentExit, 0u);
    }

    AgentSuiteCopy suite_;
    WowPages pages_;
    Handle agent_;
};

TEST_F(AgentStopProgramTest, EndsTheAgentInEveryPhaseOfItsStart) {
    for (const StopCase& test : kCases) {
        SCOPED_TRACE(test.phase);
        RegisterStartupWork();
        agent_ = suite_.StartAgent(test.arguments);
        ASSERT_TRUE(agent_);
        if (test.shows) {
            ASSERT_NE(test.shows(agent_.get()), nullptr) << "the phase never came";
        }

        ASSERT_NO_FATAL_FAILURE(ExpectVdStopEndsTheAgent());
        std::vector<DWORD> agents;
        EXPECT_EQ(SessionProcessesNamed("VdAgent.exe", &agents), 0u);
        EXPECT_TRUE(agents.empty());
        EXPECT_EQ(FindWindowA(VDWOW_WINDOW_CLASS, nullptr), nullptr);
        // A stop during the start-up skips the update engine's start too.
        EXPECT_TRUE(suite_.Calls("VdUpdate.exe").empty());
    }
}

// An installer ended between creating the agent's process and letting it run
// leaves it suspended for good, its program file held: VdStop lets it run,
// then ends it as any other.
TEST_F(AgentStopProgramTest, EndsAnAgentLeftSuspendedByItsStarter) {
    ProcessOptions options;
    options.creationFlags = CREATE_SUSPENDED;
    options.directory = suite_.dir().c_str();
    StartedProcess started;
    ASSERT_EQ(StartProcess("\"" + suite_.File("VdAgent.exe") + "\" /nosplash", options, &started), 0u);
    agent_ = std::move(started.process);
    started.thread.reset();  // the starter is gone: nobody resumes it
    ASSERT_NO_FATAL_FAILURE(ExpectVdStopEndsTheAgent());
}

// The helpers an installer starts, left suspended so, hold their program
// files and would do a stale task (VdShellRun starts the agent): VdStop
// ends them, as nothing of them ran.
TEST_F(AgentStopProgramTest, EndsHelpersLeftSuspendedByTheirStarter) {
    ProcessOptions options;
    options.creationFlags = CREATE_SUSPENDED;
    options.directory = suite_.dir().c_str();
    std::vector<Handle> helpers;
    const std::string lines[] = {"\"" + suite_.File("VdShellRun.exe") + "\" \"" + suite_.File("VdAgent.exe") + "\"",
                                 "\"" + suite_.File("VdReg.exe") + "\" removekeys",
                                 "\"" + suite_.File("VdStop.exe") + "\""};
    for (const std::string& line : lines) {
        StartedProcess started;
        ASSERT_EQ(StartProcess(line, options, &started), 0u) << line;
        helpers.push_back(std::move(started.process));
    }
    DWORD exitCode = 1;
    ASSERT_TRUE(vd::testing::RunProcess("\"" + suite_.File("VdStop.exe") + "\" 5", kStopMs, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    for (const Handle& helper : helpers) {
        DWORD helperExit = STILL_ACTIVE;
        GetExitCodeProcess(helper.get(), &helperExit);
        EXPECT_EQ(helperExit, DWORD(ERROR_PROCESS_ABORTED));
    }
    std::vector<DWORD> agents;
    EXPECT_EQ(SessionProcessesNamed("VdAgent.exe", &agents), 0u);
    EXPECT_TRUE(agents.empty()) << "the stale start of the agent ran";
}

// VdStop gives up, and says so, on an agent that never answers within its
// bound: one held in a start-up message box (its resource module is missing).
TEST_F(AgentStopProgramTest, FailsWhenTheAgentDoesNotEndInTime) {
    ASSERT_TRUE(DeleteFileA(suite_.File("BnRes.dll").c_str()));
    agent_ = suite_.StartAgent("");
    ASSERT_TRUE(agent_);
    ASSERT_NE(WaitForMessageBox(GetProcessId(agent_.get()), kPhaseMs), nullptr);

    DWORD exitCode = 0;
    ASSERT_TRUE(vd::testing::RunProcess("\"" + suite_.File("VdStop.exe") + "\" 2", kStopMs, &exitCode));
    EXPECT_EQ(exitCode, 1u);
    EXPECT_EQ(WaitForSingleObject(agent_.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    AnswerMessageBox(WaitForMessageBox(GetProcessId(agent_.get()), kPhaseMs), IDOK);
    EXPECT_EQ(WaitForExit(agent_.get(), kPhaseMs), 1u);
}

}  // namespace
}  // namespace vd::agent
