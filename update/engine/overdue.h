#pragma once
// The bookkeeping of successful contacts with the update server, and the
// logon start that runs a check only when the job is overdue.
#include <windows.h>

namespace vd {

// "LastConnected" (a UTC FILETIME under "Update") set to now.
void RecordLastConnected();
// 1 when "UpdateDeadline" days have passed since the last contact, else 0;
// the deadline in days is given back. A missing "LastConnected" is
// recorded as now.
int IsUpdateOverdue(DWORD* deadlineDays);

// 0 when the engine should run now: the job is overdue and a connection
// exists (waiting for one if need be); 1 otherwise.
int HandleOverdueTask();

}  // namespace vd
