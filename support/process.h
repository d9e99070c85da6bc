#pragma once
// Starting programs: one place that fills STARTUPINFO, copies the command
// line (CreateProcessA may write into it) and owns the handles it returns.
#include <windows.h>

#include <string>
#include <vector>

#include "owners.h"

namespace vd {

struct ProcessOptions {
    const char* directory = nullptr;  // working directory; null: the caller's
    DWORD creationFlags = 0;
    const char* desktop = nullptr;     // e.g. "winsta0\\default"
    HANDLE standardHandles = nullptr;  // inherited as input, output and error when set
};

// The started process; the handles close with it.
struct StartedProcess {
    Handle process;
    Handle thread;
    DWORD id = 0;
};

// A program path quoted for the front of a command line: without quotes a
// path with blanks (a system without short names) starts "C:\Program.exe".
std::string QuotedProgram(const std::string& path);

// Starts `commandLine`. Returns 0 or the Win32 error; `started` (optional)
// receives the handles, otherwise they are closed at once.
DWORD StartProcess(const std::string& commandLine, const ProcessOptions& options = {},
                   StartedProcess* started = nullptr);

// The ids of the processes of the caller's session whose program file is
// named `fileName` (compared without regard to case), the caller excluded.
// 0, or the error that kept the system's process list from being read
// (ERROR_PROC_NOT_FOUND on Windows NT 4, which has no process snapshot).
DWORD SessionProcessesNamed(const char* fileName, std::vector<DWORD>* ids);

// Lets run a process whose one thread was never let run: CreateProcess starts
// the first thread last, so a starter ended in between leaves the process
// waiting for good, holding its program file. True when it was let run; a
// process that runs, or was suspended more than once, is left as it is.
bool ResumeIfLeftSuspended(DWORD processId);

// Ends such a process: none of its code ever ran, so nothing of it is left
// half-done. For helpers whose task is stale by the time anyone finds them
// (one that starts the agent must not do it during an uninstall). True when
// it was ended.
bool EndIfLeftSuspended(DWORD processId);

}  // namespace vd
