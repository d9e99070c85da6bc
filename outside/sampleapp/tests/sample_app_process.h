#pragma once
// The sample application as tests drive it: registered (with the proxy/stub
// module), started as its own process, stopped through IAppControl.
#include <windows.h>

#include <string>

#include "support/owners.h"

namespace vd::testing {

// regsvr32 of VdAgntps.dll and the sample's /RegServer, from the build's folder.
bool RegisterSampleApp();
void UnregisterSampleApp();

// Starts the sample (not through COM: a server COM starts would inherit the
// test runner's output pipes) and waits until its class is in the running
// object table. COM must be initialized. Empty handle on failure.
Handle StartSampleApp();
// Switches the running sample's icon state from its command line (the
// sample tells a running agent itself) and waits until the sample answers
// with it.
bool SetSampleIconState(LONG state);
// Shutdown through IAppControl, then waits for the process (terminated after 10 s).
void StopSampleApp(Handle* process);

}  // namespace vd::testing
