#include "process.h"

#include <tlhelp32.h>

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

std::vector<DWORD> SessionProcessesNamed(const char* fileName) {
    std::vector<DWORD> ids;
    DWORD ownSession = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &ownSession)) return ids;
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return ids;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
        DWORD session = 0;
        if (lstrcmpiA(entry.szExeFile, fileName) == 0 && entry.th32ProcessID != GetCurrentProcessId() &&
            ProcessIdToSessionId(entry.th32ProcessID, &session) && session == ownSession)
            ids.push_back(entry.th32ProcessID);
    }
    return ids;
}

}  // namespace vd
