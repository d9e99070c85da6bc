// VdStop: ends the running agent the way an installer does, through its COM
// class's Shutdown (with the suite's access key), and waits (bounded) until
// the agent's process has ended.
//
//   VdStop [SECONDS]     (default 20)
//
// Exit code 0 when no agent runs any more (also when none ran), 1 when the
// agent did not end in time, 2 on a bad argument.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>

#include "interfaces/suite_classes.h"
#include "support/keyed_object.h"
#include "support/owners.h"
#include "vdagent.h"

int main(int argc, char** argv) {
    DWORD seconds = 20;
    if (argc > 2 || (argc == 2 && (seconds = strtoul(argv[1], nullptr, 10)) == 0)) {
        fputs("usage: VdStop [SECONDS]\n", stderr);
        return 2;
    }
    vd::ComApartment apartment;
    vd::ComPtr<IAppControl> control;
    if (FAILED(vd::GetRunningKeyedObject(vd::kAgentClassId, IID_IAppControl, control.receiveVoid()))) {
        puts("VdStop: no agent runs");
        return 0;
    }
    DWORD processId = 0;
    const HRESULT hr = control->Shutdown(&processId);
    control.reset();
    if (FAILED(hr)) {
        fprintf(stderr, "VdStop: the agent refused to end (0x%08lx)\n", static_cast<unsigned long>(hr));
        return 1;
    }
    vd::Handle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (process && WaitForSingleObject(process.get(), seconds * 1000) != WAIT_OBJECT_0) {
        fprintf(stderr, "VdStop: the agent did not end within %lu s\n", static_cast<unsigned long>(seconds));
        return 1;
    }
    puts("VdStop: the agent has ended");
    return 0;
}
