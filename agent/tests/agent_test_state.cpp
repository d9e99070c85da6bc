/*
 * Resets the process-wide AgentState to what a freshly started agent holds, so tests can drive
 * tray, menu and COM code inside the test program.
 */
#include "agent_test_state.h"

#include <cstring>

namespace vd::agent::testing {

void PrepareAgentState(HWND window, const std::string& programDir) {
    AgentState& agent = Agent();
    // Resources load only once per process; later calls keep the loaded module.
    if (!agent.resources.module()) agent.resources.LoadNextToProgram(nullptr, true);
    agent.log.Init(kAgentLogCategory);
    lstrcpynA(agent.productName, "Vandrel Bastion", sizeof agent.productName);
    lstrcpynA(agent.tooltip, "Vandrel Bastion", sizeof agent.tooltip);
    lstrcpynA(agent.programDir, programDir.c_str(), sizeof agent.programDir);
    agent.window = window;
    agent.lockCount = 0;
    agent.closingCount = 0;
    agent.flags = AgentFlags();
    agent.menu.reset();
    // Both lists are cleared under the state's list lock.
    CriticalSectionLock lock(agent.listLock.get());
    agent.attentionList.clear();
    agent.iconStates.clear();
}

}  // namespace vd::agent::testing
