/*
 * Drives VdSampleApp.exe from the build folder as a separate process. RegisterSampleApp runs once
 * first. StartSampleApp then launches the process and polls until IAppControl can be reached
 * through the running object table. SetSampleIconState and StopSampleApp reach the running
 * instance through that same lookup.
 */
#include "sample_app_process.h"

#include "support/keyed_object.h"
#include "support/testing/testkit.h"
#include "vdagent.h"
#include "interfaces/suite_classes.h"

namespace vd::testing {

namespace {

std::string Program() { return BinDir() + "\\VdSampleApp.exe"; }

}  // namespace

bool RegisterSampleApp() {
    DWORD code = 1;
    // The proxy/stub module is registered before the sample. A launch failure or a non-zero exit
    // code from either step gives false.
    if (!RunProcess("regsvr32 /s " + BinDir() + "\\VdAgntps.dll", 30000, &code) || code != 0) return false;
    return RunProcess(Program() + " /RegServer", 30000, &code) && code == 0;
}

void UnregisterSampleApp() { RunProcess(Program() + " /UnregServer", 30000, nullptr); }

Handle StartSampleApp() {
    Handle process = StartProcess(Program());
    // An empty handle is returned unchanged.
    if (!process) return process;
    const bool running = WaitFor([] {
        ComPtr<IAppControl> probe;
        return SUCCEEDED(GetRunningKeyedObject(kSampleAppClassId, IID_IAppControl, probe.receiveVoid()));
    }, 10000, 50);
    if (!running) StopSampleApp(&process);
    return process;
}

bool SetSampleIconState(LONG state) {
    DWORD code = 1;
    if (!RunProcess(Program() + " /IconState:" + std::to_string(state), 10000, &code) || code != 0) return false;
    ComPtr<IAppControl> control;
    // The sample's window handles the posted state change later, so the answer is polled for up to
    // 5 s instead of read once.
    if (FAILED(GetRunningKeyedObject(kSampleAppClassId, IID_IAppControl, control.receiveVoid()))) return false;
    LONG now = 0;
    return WaitFor([&] { return SUCCEEDED(control->GetIconState(&now)) && now == state; }, 5000);
}

void StopSampleApp(Handle* process) {
    // An empty handle, or a process that has already ended (the zero wait is not WAIT_TIMEOUT),
    // needs nothing.
    if (!*process || WaitForSingleObject(process->get(), 0) != WAIT_TIMEOUT) return;
    ComPtr<IAppControl> control;
    DWORD pid = 0;
    if (SUCCEEDED(GetRunningKeyedObject(kSampleAppClassId, IID_IAppControl, control.receiveVoid())))
        control->Shutdown(&pid);
    // The proxy is released before the wait, so this process holds no reference into the server
    // while it exits.
    control.reset();
    if (WaitForSingleObject(process->get(), 10000) != WAIT_OBJECT_0) TerminateProcess(process->get(), 1);
}

}  // namespace vd::testing
