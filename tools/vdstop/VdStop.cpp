// VdStop: ends the agent the way an installer does, through its COM class's
// Shutdown (with the suite's access key), and waits (bounded) until no agent
// process of this session runs any more. An agent that is still starting
// (before its class object is registered) is asked as soon as it answers;
// one that ends on its own (a second instance) is simply waited for. One left
// suspended at its creation (its starter ended before letting it run) is let
// run, so that it ends, or answers, as any other. The suite's helpers left
// suspended so (VdStop, VdReg, VdShellRun) are ended first: none of their
// code ran, their task is stale, and they hold their program files.
//
//   VdStop [SECONDS]     (default 20)
//
// Exit code 0 when no agent runs any more (also when none ran), 1 when an
// agent did not end in time or refused, 2 on a bad argument, 3 when the
// system's process list cannot be read (then nothing is known, and nothing
// is asked).
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "interfaces/suite_classes.h"
#include "support/keyed_object.h"
#include "support/owners.h"
#include "support/process.h"
#include "vdagent.h"

namespace {

constexpr char kAgentProgram[] = "VdAgent.exe";
// The helpers installers start; VdShellRun would start the agent anew.
const char* const kHelperPrograms[] = {"VdStop.exe", "VdReg.exe", "VdShellRun.exe"};
// How often an agent that does not answer yet is asked again.
constexpr DWORD kPollMs = 250;

struct AgentProcesses {
    std::vector<vd::Handle> handles;
    DWORD firstId = 0;
    DWORD listError = 0;  // the process list could not be read
};

void EndHelpersLeftSuspended() {
    for (const char* program : kHelperPrograms) {
        std::vector<DWORD> ids;
        if (vd::SessionProcessesNamed(program, &ids) != 0) continue;
        for (DWORD id : ids)
            if (vd::EndIfLeftSuspended(id))
                printf("VdStop: %s process %lu, left suspended by the program that started it, was ended\n", program,
                       static_cast<unsigned long>(id));
    }
}

// The agent processes that run now; one that cannot be opened any more has
// ended.
AgentProcesses RunningAgents() {
    AgentProcesses agents;
    std::vector<DWORD> ids;
    if ((agents.listError = vd::SessionProcessesNamed(kAgentProgram, &ids)) != 0) return agents;
    for (DWORD id : ids) {
        vd::Handle process(OpenProcess(SYNCHRONIZE, FALSE, id));
        if (!process || WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) continue;
        if (vd::ResumeIfLeftSuspended(id))
            printf("VdStop: agent process %lu, left suspended by the program that started it, was let run\n",
                   static_cast<unsigned long>(id));
        if (agents.handles.empty()) agents.firstId = id;
        agents.handles.push_back(std::move(process));
    }
    return agents;
}

// Asks the agent that answers to end. S_FALSE when none answers (yet), the
// agent's error when it refuses.
HRESULT AskAgentToEnd() {
    vd::ComPtr<IAppControl> control;
    if (FAILED(vd::GetRunningKeyedObject(vd::kAgentClassId, IID_IAppControl, control.receiveVoid()))) return S_FALSE;
    DWORD processId = 0;
    return control->Shutdown(&processId);
}

// Until one of the agents ends or the poll interval (bounded by the
// deadline) is over.
void WaitForAnyToEnd(const AgentProcesses& agents, DWORD deadline) {
    std::vector<HANDLE> handles;
    for (size_t i = 0; i < agents.handles.size() && i < MAXIMUM_WAIT_OBJECTS; ++i)
        handles.push_back(agents.handles[i].get());
    const LONG left = static_cast<LONG>(deadline - GetTickCount());
    const DWORD wait = left <= 0 ? 0 : (DWORD(left) < kPollMs ? DWORD(left) : kPollMs);
    WaitForMultipleObjects(DWORD(handles.size()), handles.data(), FALSE, wait);
}

}  // namespace

int main(int argc, char** argv) {
    DWORD seconds = 20;
    if (argc > 2 || (argc == 2 && (seconds = strtoul(argv[1], nullptr, 10)) == 0)) {
        fputs("usage: VdStop [SECONDS]\n", stderr);
        return 2;
    }
    const DWORD deadline = GetTickCount() + seconds * 1000;
    EndHelpersLeftSuspended();
    vd::ComApartment apartment;
    bool seen = false;
    for (;;) {
        const AgentProcesses agents = RunningAgents();
        if (agents.listError) {
            fprintf(stderr, "VdStop: the running programs cannot be listed (error %lu); the agent may still run\n",
                    static_cast<unsigned long>(agents.listError));
            return 3;
        }
        if (agents.handles.empty()) {
            puts(seen ? "VdStop: the agent has ended" : "VdStop: no agent runs");
            return 0;
        }
        if (static_cast<LONG>(deadline - GetTickCount()) <= 0) {
            fprintf(stderr, "VdStop: the agent (process %lu) did not end within %lu s\n",
                    static_cast<unsigned long>(agents.firstId), static_cast<unsigned long>(seconds));
            return 1;
        }
        const HRESULT hr = AskAgentToEnd();
        if (FAILED(hr)) {
            fprintf(stderr, "VdStop: the agent refused to end (0x%08lx)\n", static_cast<unsigned long>(hr));
            return 1;
        }
        seen = true;
        WaitForAnyToEnd(agents, deadline);
    }
}
