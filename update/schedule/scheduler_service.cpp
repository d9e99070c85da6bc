#include "update/schedule/scheduler_service.h"

#include "support/owners.h"
#include "support/process.h"
#include "support/security.h"

namespace vd {

namespace {

struct ServiceTraits {
    static SC_HANDLE Empty() { return nullptr; }
    static bool Valid(SC_HANDLE h) { return h != nullptr; }
    static void Free(SC_HANDLE h) { CloseServiceHandle(h); }
};
using ServiceHandle = Owner<SC_HANDLE, ServiceTraits>;

bool ScheduleServiceRuns() {
    ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return false;
    ServiceHandle service(OpenServiceA(manager.get(), "Schedule", SERVICE_QUERY_STATUS | SERVICE_START));
    if (!service) return false;
    SERVICE_STATUS status = {};
    if (QueryServiceStatus(service.get(), &status) && status.dwCurrentState == SERVICE_RUNNING) return true;
    return StartServiceA(service.get(), 0, nullptr) != FALSE;
}

// The 9x scheduler is a program with a window of its own.
bool SystemAgentRuns() {
    if (FindWindowA("SAGEWINDOWCLASS", "SYSTEM AGENT COM WINDOW")) return true;
    char program[MAX_PATH];
    const DWORD length = SearchPathA(nullptr, "mstask.exe", nullptr, MAX_PATH, program, nullptr);
    if (!length || length >= MAX_PATH) return false;
    ProcessOptions options;
    options.creationFlags = CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP;
    return StartProcess(program, options) == ERROR_SUCCESS;
}

}  // namespace

DWORD EnsureSchedulerRuns() {
    return (IsWindowsNT() ? ScheduleServiceRuns() : SystemAgentRuns()) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace vd
