#include "process.h"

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

}  // namespace vd
