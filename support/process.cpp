#include "process.h"

#include <tlhelp32.h>

#include "system_function.h"

namespace vd {

std::string QuotedProgram(const std::string& path) { return "\"" + path + "\""; }

DWORD StartProcess(const std::string& commandLine, const ProcessOptions& options, StartedProcess* started) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.lpDesktop = const_cast<char*>(options.desktop);
    const bool redirect = options.standardHandles != nullptr;
    if (redirect) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = startup.hStdOutput = startup.hStdError = options.standardHandles;
    }
    std::string line = commandLine;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, redirect, options.creationFlags, nullptr,
                        options.directory, &startup, &info))
        return GetLastError();
    StartedProcess owned;
    owned.process.reset(info.hProcess);
    owned.thread.reset(info.hThread);
    owned.id = info.dwProcessId;
    if (started) *started = std::move(owned);
    return 0;
}

namespace {

// The process snapshot came with Windows 95 and 2000 (NT 4 has none), the
// session id with Terminal Services: they are bound at run time.
struct ProcessListFunctions {
    using Snapshot = HANDLE(WINAPI*)(DWORD, DWORD);
    using Walk = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*);
    using ThreadWalk = BOOL(WINAPI*)(HANDLE, THREADENTRY32*);
    using SessionOf = BOOL(WINAPI*)(DWORD, DWORD*);
    using OpenThreadOf = HANDLE(WINAPI*)(DWORD, BOOL, DWORD);
    Snapshot snapshot = SystemFunctionAs<Snapshot>("kernel32.dll", "CreateToolhelp32Snapshot");
    Walk first = SystemFunctionAs<Walk>("kernel32.dll", "Process32First");
    Walk next = SystemFunctionAs<Walk>("kernel32.dll", "Process32Next");
    ThreadWalk firstThread = SystemFunctionAs<ThreadWalk>("kernel32.dll", "Thread32First");
    ThreadWalk nextThread = SystemFunctionAs<ThreadWalk>("kernel32.dll", "Thread32Next");
    SessionOf sessionOf = SystemFunctionAs<SessionOf>("kernel32.dll", "ProcessIdToSessionId");
    OpenThreadOf openThread = SystemFunctionAs<OpenThreadOf>("kernel32.dll", "OpenThread");

    // Without sessions every process shares the caller's.
    bool SessionOfProcess(DWORD id, DWORD* session) const {
        *session = 0;
        return !sessionOf || sessionOf(id, session);
    }
};

const ProcessListFunctions& ProcessList() {
    static const ProcessListFunctions functions;
    return functions;
}

// The ids of the threads of process `processId`; empty when they cannot be listed.
std::vector<DWORD> ThreadsOf(DWORD processId) {
    const ProcessListFunctions& functions = ProcessList();
    std::vector<DWORD> threads;
    if (!functions.snapshot || !functions.firstThread || !functions.nextThread) return threads;
    Handle snapshot(functions.snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return threads;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    if (!functions.firstThread(snapshot.get(), &entry)) return threads;
    do {
        if (entry.th32OwnerProcessID == processId) threads.push_back(entry.th32ThreadID);
    } while (functions.nextThread(snapshot.get(), &entry));
    return threads;
}

// Suspends the process's one thread once more and tells whether it had never
// been let run (a suspend count of 1 before); a thread that runs is resumed
// at once, and is held for no longer than this.
bool HoldIfLeftSuspended(DWORD processId, Handle* held) {
    const ProcessListFunctions& functions = ProcessList();
    const std::vector<DWORD> threads = ThreadsOf(processId);
    if (threads.size() != 1 || !functions.openThread) return false;
    Handle thread(functions.openThread(THREAD_SUSPEND_RESUME, FALSE, threads[0]));
    if (!thread) return false;
    const DWORD before = SuspendThread(thread.get());
    if (before == DWORD(-1)) return false;
    if (before != 1) {
        ResumeThread(thread.get());
        return false;
    }
    *held = std::move(thread);
    return true;
}

}  // namespace

bool ResumeIfLeftSuspended(DWORD processId) {
    Handle thread;
    if (!HoldIfLeftSuspended(processId, &thread)) return false;
    ResumeThread(thread.get());
    return ResumeThread(thread.get()) == 1;
}

bool EndIfLeftSuspended(DWORD processId) {
    Handle thread;
    if (!HoldIfLeftSuspended(processId, &thread)) return false;
    // Ended while held: nobody can let it run in between.
    Handle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
    if (process && TerminateProcess(process.get(), ERROR_PROCESS_ABORTED)) return true;
    ResumeThread(thread.get());
    return false;
}

DWORD SessionProcessesNamed(const char* fileName, std::vector<DWORD>* ids) {
    const ProcessListFunctions& functions = ProcessList();
    ids->clear();
    if (!functions.snapshot || !functions.first || !functions.next) return ERROR_PROC_NOT_FOUND;
    DWORD ownSession = 0;
    if (!functions.SessionOfProcess(GetCurrentProcessId(), &ownSession)) return GetLastError();
    Handle snapshot(functions.snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return GetLastError();
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    if (!functions.first(snapshot.get(), &entry)) return GetLastError();
    do {
        DWORD session = 0;
        if (lstrcmpiA(entry.szExeFile, fileName) == 0 && entry.th32ProcessID != GetCurrentProcessId() &&
            functions.SessionOfProcess(entry.th32ProcessID, &session) && session == ownSession)
            ids->push_back(entry.th32ProcessID);
    } while (functions.next(snapshot.get(), &entry));
    return 0;
}

}  // namespace vd
