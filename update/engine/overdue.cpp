#include "update/engine/overdue.h"

#include "netmonitor/connection_monitor.h"
#include "support/owners.h"
#include "support/settings.h"
#include "update/schedule/schedule_rules.h"
#include "update/schedule/scheduled_task.h"
#include "update/update_log.h"

namespace vd {

namespace {

void InetConnectionCheckHandler(DWORD_PTR context) {
    if (!context) return;
    UpdateLogLine(
        "InetConnectionCheckHandler: Internet connection is now available, setting the hInetChkHandle event...");
    SetEvent(reinterpret_cast<HANDLE>(context));
}

}  // namespace

void RecordLastConnected() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    WriteAgentProtected("Update", "LastConnected", REG_BINARY, &now, sizeof(now));
}

int IsUpdateOverdue(DWORD* deadlineDays) {
    DWORD deadline = kDefaultDeadlineDays;
    if (ReadAgentProtectedDword("Update", "UpdateDeadline", &deadline) != ERROR_SUCCESS) {
        deadline = kDefaultDeadlineDays;
        WriteAgentProtected("Update", "UpdateDeadline", REG_DWORD, &deadline, sizeof(deadline));
    }
    deadline = ClampDeadlineDays(deadline);
    if (deadlineDays) *deadlineDays = deadline;
    FILETIME last = {};
    DWORD size = sizeof(last);
    if (ReadAgentProtected("Update", "LastConnected", REG_BINARY, &last, &size) != ERROR_SUCCESS ||
        size != sizeof(last)) {
        UpdateLogLine("User has NEVER connected to our update server.");
        RecordLastConnected();
        return 0;
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    if (!IsPastDeadline(FileTimeTicks(now), FileTimeTicks(last), deadline)) return 0;
    UpdateLog("User has NOT connected within the past %u days.", unsigned(deadline));
    return 1;
}

int HandleOverdueTask() {
    if (CTASK_IsTaskOverdue() != 1) {
        UpdateLogLine("HandleOverdueTask: VdUpdate task is NOT overdue.");
        return 1;
    }
    UpdateLogLine("HandleOverdueTask: VdUpdate task IS overdue check to see if internet is available, wait for it if "
                  "required");
    if (IsInternetConnected(0, 1) == 1) {
        UpdateLogLine("HandleOverdueTask: Internet connection is already available.");
        return 0;
    }
    Handle connected(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!connected) {
        UpdateLogLine("HandleOverdueTask: Failed to create an event to wait for internet connection.");
        return 1;
    }
    LONG watcher = 0;  // the monitor insists on giving one back; the watcher ends after its call
    if (RegisterConnectionWatcher(InetConnectionCheckHandler, nullptr, reinterpret_cast<DWORD_PTR>(connected.get()),
                                  &watcher) != 0) {
        UpdateLogLine("HandleOverdueTask: Failed to register for internet connection handler.");
        return 1;
    }
    UpdateLogLine("HandleOverdueTask: Just before waiting for internet connection to get established.");
    if (WaitForSingleObject(connected.get(), INFINITE) != WAIT_OBJECT_0) {
        UpdateLogLine("HandleOverdueTask: waiting for internet connection Failed.");
        return 1;
    }
    UpdateLogLine("HandleOverdueTask: Just AFTER waiting for internet connection to get established.");
    return 0;
}

}  // namespace vd
