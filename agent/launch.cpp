#include "launch.h"

#include <functional>
#include <string>

#include "support/process.h"
#include "support/worker_thread.h"

namespace vd::agent {

int LaunchDashboard(AgentState& agent, const char* arguments) {
    std::function<void()> body;
    try {
        std::string commandLine =
            QuotedProgram(std::string(agent.programDir) + "\\VdDash.exe") + " " + (arguments ? arguments : "");
        body = [&agent, commandLine] {
            ModuleLockRelease release(agent);
            StartProcess(commandLine);
        };
    } catch (...) {
        return 1;  // out of memory
    }
    agent.Lock();
    if (StartDetachedThread(std::move(body)) == 0) return 0;
    agent.Unlock();
    return 1;
}

}  // namespace vd::agent
