// The start and footprint figures: a program is started and the probe polls
// Shell_NotifyIcon(NIM_MODIFY) with the program's window and the icon id
// both programs use (the agent's), which
// succeeds only once the icon exists; one second later it reads the
// program's working set, then ends it. The agent and the minimal tray
// program are measured the same way, in alternating rounds.
#include "start_probe.h"

#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <cstdio>

#include "bench_tray.h"
#include "rounds.h"
#include "support/owners.h"

namespace vd::bench {

namespace {

constexpr DWORD kIconTimeoutMs = 30000;
constexpr DWORD kSettleMs = 1000;
constexpr DWORD kEndTimeoutMs = 20000;

struct Subject {
    std::string command;
    std::string windowClass;
    std::string stopCommand;  // "-": WM_CLOSE to the window
};

bool IconExists(const std::string& windowClass) {
    HWND window = FindWindowA(windowClass.c_str(), nullptr);
    if (!window) return false;
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = kTrayIconId;
    return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

bool EndSubject(const Subject& subject, HANDLE process) {
    if (subject.stopCommand == "-") {
        HWND window = FindWindowA(subject.windowClass.c_str(), nullptr);
        if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    } else if (!RunToEnd(subject.stopCommand, kEndTimeoutMs)) {
        return false;
    }
    return WaitForSingleObject(process, kEndTimeoutMs) == WAIT_OBJECT_0;
}

// Milliseconds to the icon and megabytes of working set a second later.
bool MeasureOnce(const Subject& subject, double* iconMs, double* workingSetMb) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    std::string line = subject.command;
    const double start = Now();
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        fprintf(stderr, "cannot start %s (%lu)\n", subject.command.c_str(), GetLastError());
        return false;
    }
    Handle process(started.hProcess), thread(started.hThread);
    bool shown = false;
    while (!shown && (Now() - start) * 1000 < kIconTimeoutMs && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
        shown = IconExists(subject.windowClass);
        if (!shown) Sleep(1);
    }
    *iconMs = (Now() - start) * 1000;
    if (!shown) {
        fprintf(stderr, "no icon from %s\n", subject.command.c_str());
        TerminateProcess(process.get(), 1);
        return false;
    }
    Sleep(kSettleMs);
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(process.get(), &counters, sizeof(counters))) {
        fprintf(stderr, "no memory figures for %s (%lu)\n", subject.command.c_str(), GetLastError());
        return false;
    }
    *workingSetMb = double(counters.WorkingSetSize) / (1024.0 * 1024.0);
    if (!EndSubject(subject, process.get())) {
        fprintf(stderr, "%s did not end\n", subject.command.c_str());
        return false;
    }
    return true;
}

}  // namespace

int RunStartProbe(int rounds, const std::string& name, const std::string& windowClass, const std::string& command,
                  const std::string& stopCommand, const std::string& minimalCommand) {
    const Subject subject{command, windowClass, stopCommand};
    const Subject minimal{minimalCommand, kMinimalTrayClass, "-"};
    Rounds start{name + " start to icon", "ms", {}, {}}, memory{name + " working set", "MB", {}, {}};
    double ms = 0, mb = 0, baseMs = 0, baseMb = 0;
    // The first pair warms the file cache and consumes one-time start-up work.
    if (!MeasureOnce(subject, &ms, &mb) || !MeasureOnce(minimal, &baseMs, &baseMb)) return 1;
    for (int i = 0; i < rounds; ++i) {
        // Alternate which one goes first, so neither always follows the other.
        const bool subjectFirst = i % 2 == 0;
        if (subjectFirst && !MeasureOnce(subject, &ms, &mb)) return 1;
        if (!MeasureOnce(minimal, &baseMs, &baseMb)) return 1;
        if (!subjectFirst && !MeasureOnce(subject, &ms, &mb)) return 1;
        start.Add(ms, baseMs);
        memory.Add(mb, baseMb);
    }
    start.Report();
    memory.Report();
    return 0;
}

}  // namespace vd::bench
