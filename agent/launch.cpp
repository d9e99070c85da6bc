#include "launch.h"

#include <process.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>
#include <string>

namespace vd::agent {

namespace {

struct DashboardStart {
    AgentState* agent;
    std::string commandLine;
};

unsigned __stdcall DashboardThread(void* parameter) {
    std::unique_ptr<DashboardStart> start(static_cast<DashboardStart*>(parameter));
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::string line = start->commandLine;
    const BOOL created =
        CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    if (created) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    AgentState* agent = start->agent;
    start.reset();
    agent->Unlock();
    return created ? 0 : 1;
}

}  // namespace

int LaunchDashboard(AgentState& agent, const char* arguments) {
    auto* start = new (std::nothrow) DashboardStart{&agent, std::string()};
    if (!start) return 1;
    start->commandLine = std::string(agent.programDir) + "\\VdDash.exe " + (arguments ? arguments : "");
    agent.Lock();
    const uintptr_t thread = _beginthreadex(nullptr, 0, DashboardThread, start, 0, nullptr);
    if (!thread) {
        delete start;
        agent.Unlock();
        return 1;
    }
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return 0;
}

}  // namespace vd::agent
