#pragma once
// The Task Scheduler itself must run for the engine's job to fire: the
// "Schedule" service on the NT family, "mstask.exe" on the 9x family.
#include <windows.h>

namespace vd {

// 0 when the scheduler runs or was started, else ERROR_ACCESS_DENIED.
DWORD EnsureSchedulerRuns();

}  // namespace vd
