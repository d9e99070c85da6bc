#pragma once
// Reads and writes Task Scheduler jobs the way a peer would, through
// ITaskScheduler and ITask, for the tests of the engine's job.
#include <windows.h>
#include <mstask.h>

#include <string>
#include <vector>

#include "support/owners.h"
#include "support/wide_text.h"
#include "update/schedule/scheduled_task.h"

namespace vd::testing {

struct SavedJob {
    bool found = false;
    std::string application, parameters, workingDirectory, comment;
    DWORD flags = 0;
    WORD triggerCount = 0;
    TASK_TRIGGER trigger = {};
    // Minutes from now (local time) to the trigger's start.
    double StartsInMinutes() const {
        SYSTEMTIME start = {};
        start.wYear = trigger.wBeginYear;
        start.wMonth = trigger.wBeginMonth;
        start.wDay = trigger.wBeginDay;
        start.wHour = trigger.wStartHour;
        start.wMinute = trigger.wStartMinute;
        SYSTEMTIME now;
        GetLocalTime(&now);
        FILETIME a, b;
        SystemTimeToFileTime(&start, &a);
        SystemTimeToFileTime(&now, &b);
        return (double(FileTimeTicks(a)) - double(FileTimeTicks(b))) / 600000000.0;
    }
};

inline ComPtr<ITaskScheduler> Scheduler() {
    ComPtr<ITaskScheduler> scheduler;
    CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler, scheduler.receiveVoid());
    return scheduler;
}

// Wine 8 gives a saved job's strings back one field late through ITask
// (the application comes back as the parameters), so the strings are read
// from the job file itself, in its documented layout: after the fixed part,
// at the offset stored at byte 20, counted UTF-16 strings for application,
// parameters, working directory, author and comment.
inline void ReadJobFileStrings(const std::string& name, SavedJob* job) {
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    Handle file(CreateFileA((std::string(windows) + "\\tasks\\" + name + ".job").c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return;
    std::vector<BYTE> data(GetFileSize(file.get(), nullptr));
    DWORD read = 0;
    if (data.size() < 24 || !ReadFile(file.get(), data.data(), DWORD(data.size()), &read, nullptr)) return;
    size_t at = data[20] | (data[21] << 8);
    std::string* fields[] = {&job->application, &job->parameters, &job->workingDirectory, nullptr, &job->comment};
    for (std::string* field : fields) {
        if (at + 2 > data.size()) return;
        const size_t count = data[at] | (data[at + 1] << 8);
        at += 2;
        if (at + count * 2 > data.size()) return;
        std::wstring text;
        for (size_t i = 0; i + 1 < count; ++i) text += wchar_t(data[at + 2 * i] | (data[at + 2 * i + 1] << 8));
        if (field) *field = Narrow(text.c_str());
        at += count * 2;
    }
}

inline SavedJob ReadJob(const std::string& name) {
    SavedJob job;
    ComPtr<ITaskScheduler> scheduler = Scheduler();
    ComPtr<ITask> task;
    if (!scheduler || FAILED(scheduler->Activate(Widen(name.c_str()).c_str(), IID_ITask,
                                                 reinterpret_cast<IUnknown**>(task.receive()))))
        return job;
    job.found = true;
    ReadJobFileStrings(name, &job);
    task->GetFlags(&job.flags);
    task->GetTriggerCount(&job.triggerCount);
    ComPtr<ITaskTrigger> trigger;
    job.trigger.cbTriggerSize = sizeof(job.trigger);
    if (job.triggerCount && SUCCEEDED(task->GetTrigger(0, trigger.receive())) && trigger)
        trigger->GetTrigger(&job.trigger);
    return job;
}

// A job of any name starting `minutesFromNow` from now (local time), with
// `triggers` identical triggers.
inline bool CraftJob(const std::string& name, const std::string& program, long minutesFromNow, int triggers = 1) {
    ComPtr<ITaskScheduler> scheduler = Scheduler();
    if (!scheduler) return false;
    scheduler->Delete(Widen(name.c_str()).c_str());
    ComPtr<ITask> task;
    if (FAILED(scheduler->NewWorkItem(Widen(name.c_str()).c_str(), CLSID_CTask, IID_ITask,
                                      reinterpret_cast<IUnknown**>(task.receive()))))
        return false;
    task->SetApplicationName(Widen(program.c_str()).c_str());
    task->SetParameters(L"/Schedule");
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME time;
    SystemTimeToFileTime(&now, &time);
    const int64_t ticks = int64_t(FileTimeTicks(time)) + int64_t(minutesFromNow) * 600000000LL;
    time.dwLowDateTime = DWORD(ticks);
    time.dwHighDateTime = DWORD(uint64_t(ticks) >> 32);
    SYSTEMTIME start;
    FileTimeToSystemTime(&time, &start);
    for (int i = 0; i < triggers; ++i) {
        WORD index = 0;
        ComPtr<ITaskTrigger> trigger;
        if (FAILED(task->CreateTrigger(&index, trigger.receive()))) return false;
        TASK_TRIGGER settings = {};
        settings.cbTriggerSize = sizeof(settings);
        settings.wBeginYear = start.wYear;
        settings.wBeginMonth = start.wMonth;
        settings.wBeginDay = start.wDay;
        settings.wStartHour = start.wHour;
        settings.wStartMinute = start.wMinute;
        settings.TriggerType = TASK_TIME_TRIGGER_DAILY;
        settings.Type.Daily.DaysInterval = 1;
        if (FAILED(trigger->SetTrigger(&settings))) return false;
    }
    ComPtr<IPersistFile> file;
    return SUCCEEDED(task->QueryInterface(IID_IPersistFile, file.receiveVoid())) &&
           SUCCEEDED(file->Save(nullptr, TRUE));
}

inline void DeleteJob(const std::string& name) {
    if (ComPtr<ITaskScheduler> scheduler = Scheduler()) scheduler->Delete(Widen(name.c_str()).c_str());
}

inline std::vector<std::string> JobNames() {
    std::vector<std::string> names;
    ComPtr<ITaskScheduler> scheduler = Scheduler();
    ComPtr<IEnumWorkItems> items;
    if (!scheduler || FAILED(scheduler->Enum(items.receive()))) return names;
    LPWSTR* batch = nullptr;
    ULONG fetched = 0;
    while (SUCCEEDED(items->Next(1, &batch, &fetched)) && fetched == 1) {
        names.push_back(JobNameWithoutExtension(Narrow(batch[0])));
        CoTaskMemFree(batch[0]);
        CoTaskMemFree(batch);
    }
    return names;
}

}  // namespace vd::testing
