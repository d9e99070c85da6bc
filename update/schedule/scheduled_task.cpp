/*
 * Makes, judges and deletes the update engine's Task Scheduler job through the mstask COM
 * interfaces. CTASK_AddUpdateTask fills a TaskDescription from resource strings and the program's
 * short path, then CTASK_AddTask branches by family: on NT the name is per user and older namings
 * are deleted first, on 9x the suite's jobs are cleared and a timestamped name is stored as
 * "TaskName". Both keep a sound existing job unless told to replace it, and CTASK_IsInvalidTime is
 * the soundness test shared by the add path and the overdue queries.
 */
#include "update/schedule/scheduled_task.h"

#include <cstdlib>
#include <vector>

#include "update/schedule/scheduler_service.h"
#include "support/owners.h"
#include "support/resource_module.h"
#include "support/security.h"
#include "support/settings.h"
#include "support/system_function.h"
#include "support/wide_text.h"
#include "update/update_log.h"

namespace vd {

namespace {

// Every failure of the add path reports this one code, whatever went wrong, so callers only tell
// success from failure.
constexpr DWORD kTaskFailed = ERROR_ACCESS_DENIED;
constexpr DWORD kPrefixId = 33, kCommentId = 34;
const char kNoSchedulerLine[] =
    "REGDB_E_CLASSNOTREG returned.  This means no scheduler is installed (user probably running IE4 or earlier, "
    "could be corrupted install).";

std::string ResourceText(DWORD id) {
    ResourceModule resources;
    char text[512] = "";
    // The text stays empty when the resource module cannot be loaded next to the program or lacks
    // the id; trailing blanks and line breaks are cut so the prefix joins cleanly into job names.
    if (resources.LoadNextToProgram(nullptr, false)) resources.FormatModuleMessage(id, text, sizeof(text), nullptr);
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r' || trimmed.back() == ' '))
        trimmed.pop_back();
    return trimmed;
}

// A DWORD under "Update", written with its default when absent.
DWORD UpdateDword(const char* name, DWORD fallback) {
    DWORD value = 0;
    if (ReadAgentProtectedDword("Update", name, &value) == ERROR_SUCCESS) return value;
    // Writing the fallback back makes the value appear in the settings after the first read; the
    // value is not clamped here, so callers clamp it.
    WriteAgentProtected("Update", name, REG_DWORD, &fallback, sizeof(fallback));
    return fallback;
}

FILETIME LocalNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME time = {};
    SystemTimeToFileTime(&now, &time);
    return time;
}

// The C library's generator seeded from the local time, as the job's
// random extra minutes always were.
unsigned RandomValue() {
    // Reseeded on every call, so two calls within one tick of the local clock give the same value.
    srand(LocalNow().dwLowDateTime);
    return unsigned(rand());
}

// `replacesUnsound`: the new job takes the place of one found unsound in the
// same call, and only that job comes sooner.
uint32_t DelayOfKind(int32_t kind, bool replacesUnsound) {
    const TaskKindRule& rule = RuleOfKind(kind);
    // Every kind also makes sure the update interval is stored.
    const DWORD interval = UpdateDword("PingInterval", RuleOfKind(TASK_UPDATE_CHECK).defaultMinutes);
    const DWORD stored = kind == TASK_UPDATE_CHECK ? interval : UpdateDword(rule.delayValue, rule.defaultMinutes);
    // Example: "PingInterval" 240 and rand() 1234 give 240 + 1234 % 60 = 274 minutes;
    // replacesUnsound gives 5 minutes whatever is stored.
    return NextDelayMinutes(kind, stored, replacesUnsound, kind == TASK_UPDATE_CHECK ? RandomValue() : 0);
}

// A daily trigger repeating every 5 minutes for a day, starting `minutes`
// from now (local time). False when that moment cannot be expressed.
bool BuildTrigger(uint32_t minutes, TASK_TRIGGER* trigger) {
    // The sum saturates rather than wrapping; a moment that FileTimeToSystemTime cannot convert
    // makes the whole trigger refused.
    const uint64_t start = AddTicksSaturating(FileTimeTicks(LocalNow()), MinutesToTicks(minutes));
    FILETIME time = {DWORD(start), DWORD(start >> 32)};
    SYSTEMTIME begin;
    if (!FileTimeToSystemTime(&time, &begin)) return false;
    *trigger = {};
    trigger->cbTriggerSize = sizeof(TASK_TRIGGER);
    trigger->wBeginYear = begin.wYear;
    trigger->wBeginMonth = begin.wMonth;
    trigger->wBeginDay = begin.wDay;
    trigger->wStartHour = begin.wHour;
    trigger->wStartMinute = begin.wMinute;
    // From its start the job is due every 5 minutes for a whole day, and again each following day,
    // so a missed or failed run is tried again until a run replaces the job.
    trigger->MinutesDuration = 1440;
    trigger->MinutesInterval = 5;
    trigger->TriggerType = TASK_TIME_TRIGGER_DAILY;
    trigger->Type.Daily.DaysInterval = 1;
    return true;
}

ComPtr<ITaskScheduler> CreateScheduler(const char* failureFormat, const char* noSchedulerLine) {
    ComPtr<ITaskScheduler> scheduler;
    const HRESULT hr = CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                        scheduler.receiveVoid());
    // A success code with a null pointer counts as failure too; the pointer is reset so callers
    // test only it.
    if (FAILED(hr) || !scheduler) {
        UpdateLog(failureFormat, unsigned(hr));
        if (hr == REGDB_E_CLASSNOTREG) UpdateLogLine(noSchedulerLine);
        scheduler.reset();
    }
    return scheduler;
}

ComPtr<ITask> ActivateTask(ITaskScheduler* scheduler, const std::string& name, HRESULT* result = nullptr) {
    ComPtr<ITask> task;
    const HRESULT hr =
        scheduler->Activate(Widen(name.c_str()).c_str(), IID_ITask, reinterpret_cast<IUnknown**>(task.receive()));
    if (result) *result = hr;
    if (FAILED(hr)) task.reset();
    return task;
}

// The "domain\user" (or the user) that owns this process; false when unknown.
// The token functions are bound at run time: the 9x family has none.
bool ProcessUser(std::string* domain, std::string* user) {
    // The token functions are bound by name, so the program loads where advapi32 lacks them; any
    // missing one answers false.
    Library advapi(LoadSystemLibrary("advapi32.dll"));
    if (!advapi) return false;
    using OpenTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE*);
    using TokenInfoFn = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, void*, DWORD, DWORD*);
    using LookupFn = BOOL(WINAPI*)(const char*, PSID, char*, DWORD*, char*, DWORD*, SID_NAME_USE*);
    const auto bind = [&advapi](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(advapi.get(), name));
    };
    auto openToken = reinterpret_cast<OpenTokenFn>(bind("OpenProcessToken"));
    auto tokenInfo = reinterpret_cast<TokenInfoFn>(bind("GetTokenInformation"));
    auto lookup = reinterpret_cast<LookupFn>(bind("LookupAccountSidA"));
    if (!openToken || !tokenInfo || !lookup) return false;
    Handle token;
    if (!openToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return false;
    DWORD size = 0;
    // The first call only learns the needed size; a size of zero means the token could not be
    // read.
    tokenInfo(token.get(), TokenUser, nullptr, 0, &size);
    if (!size) return false;
    std::vector<BYTE> buffer(size);
    if (!tokenInfo(token.get(), TokenUser, buffer.data(), size, &size)) return false;
    char userName[MAX_PATH] = "", domainName[MAX_PATH] = "";
    DWORD userSize = MAX_PATH - 1, domainSize = MAX_PATH - 1;
    SID_NAME_USE use;
    if (!lookup(nullptr, reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, userName, &userSize, domainName,
                &domainSize, &use))
        return false;
    *user = userName;
    *domain = domainName;
    return true;
}

std::string StoredTaskName() {
    char name[MAX_PATH] = "";
    ReadAgentProtectedString("Update", "TaskName", name, sizeof(name));
    return name;
}

// Names, settings and trigger of a new job; the trigger has been built.
HRESULT FillJob(ITask* task, const TaskDescription& description, const TASK_TRIGGER& trigger, bool win9x) {
    char directory[MAX_PATH] = "";
    DWORD size = sizeof(directory);
    ModuleDirectory(directory, &size);
    task->SetWorkingDirectory(Widen(directory).c_str());
    task->SetApplicationName(Widen(description.program.c_str()).c_str());
    task->SetComment(Widen(description.comment.c_str()).c_str());
    char standby[MAX_PATH] = "";
    // Any non-empty "AlwaysStandby" string sets TASK_FLAG_SYSTEM_REQUIRED; an absent or empty one
    // leaves it clear.
    const bool alwaysStandby =
        ReadAgentProtectedString("Update", "AlwaysStandby", standby, sizeof(standby)) == ERROR_SUCCESS && *standby;
    DWORD flags = alwaysStandby ? TASK_FLAG_SYSTEM_REQUIRED : 0;
    if (!win9x) {
        std::string domain, user;
        // NT family: the job runs under the account owning this process, with no password, paired
        // with run-only-if-logged-on below; when the account is unknown none is set.
        if (ProcessUser(&domain, &user))
            task->SetAccountInformation(Widen((domain.empty() ? user : domain + "\\" + user).c_str()).c_str(), nullptr);
        flags |= TASK_FLAG_RUN_ONLY_IF_LOGGED_ON;
    }
    task->SetFlags(flags);
    task->SetParameters(Widen(description.parameters.c_str()).c_str());
    ComPtr<ITaskTrigger> newTrigger;
    WORD index = 0;
    // The new job gets exactly one trigger, which is what CTASK_IsInvalidTime later requires.
    if (FAILED(task->CreateTrigger(&index, newTrigger.receive())) || !newTrigger) {
        if (win9x) UpdateLogLine("ERROR creating task triggers!");
        return E_FAIL;
    }
    if (win9x) UpdateLogLine(RuleOfKind(description.kind).logLine);
    TASK_TRIGGER copy = trigger;
    if (FAILED(newTrigger->SetTrigger(&copy))) {
        UpdateLogLine("Task has invalid trigger settings!");
        return E_FAIL;
    }
    ComPtr<IPersistFile> file;
    if (FAILED(task->QueryInterface(IID_IPersistFile, file.receiveVoid())) || !file) return E_FAIL;
    // The job is written out only here; the save's HRESULT is the result.
    return file->Save(nullptr, TRUE);
}

enum class ExistingJob { Absent, Sound, Unsound };

// Only a sound job of that name stays when the job is not to be replaced.
ExistingJob JudgeExistingJob(ITaskScheduler* scheduler, const std::string& name) {
    // Any failure to activate counts as no job, so a new one is made.
    ComPtr<ITask> existing = ActivateTask(scheduler, name);
    if (!existing) return ExistingJob::Absent;
    if (!CTASK_IsInvalidTime(existing.get())) return ExistingJob::Sound;
    UpdateLog("Task has invalid trigger specification!  '%s'", name.c_str());
    return ExistingJob::Unsound;
}

// A job named by "TaskName" or by the bare prefix (older namings) goes; a
// "TaskName" outside the suite's naming names another program's job.
void DeleteOlderJob(ITaskScheduler* scheduler, const std::string& prefix) {
    const std::string stored = StoredTaskName();
    // Three cases: no stored name deletes the bare-prefix job of the oldest naming, a suite name
    // deletes that job, and any other name is left and logged.
    if (stored.empty()) {
        scheduler->Delete(Widen(prefix.c_str()).c_str());
    } else if (IsSuiteJobName(stored, prefix)) {
        scheduler->Delete(Widen(stored.c_str()).c_str());
    } else {
        UpdateLog("CTASK_AddTask: \"TaskName\" '%s' is not a job of the suite; left alone.", stored.c_str());
    }
}

DWORD SaveNewJob(ITaskScheduler* scheduler, const std::string& name, const TaskDescription& task,
                 const TASK_TRIGGER& trigger, bool win9x) {
    ComPtr<ITask> job;
    if (FAILED(scheduler->NewWorkItem(Widen(name.c_str()).c_str(), CLSID_CTask, IID_ITask,
                                      reinterpret_cast<IUnknown**>(job.receive()))) ||
        !job) {
        if (win9x) UpdateLog("ERROR NewWorkItem FAILED!  '%s'", name.c_str());
        return kTaskFailed;
    }
    if (FAILED(FillJob(job.get(), task, trigger, win9x))) return kTaskFailed;
    if (win9x) UpdateLog("Success saved new task: '%s'", name.c_str());
    return ERROR_SUCCESS;
}

std::string Win9xJobNameNow(const std::string& prefix) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return Win9xJobName(prefix, now.wMonth, now.wDay, now.wYear, now.wHour, now.wMinute, now.wSecond);
}

DWORD AddTaskNt(ITaskScheduler* scheduler, const TaskDescription& task, bool replace) {
    // Older namings go first, then this user's job is judged; the trigger is built before anything
    // of that name is deleted, so a trigger failure leaves the current job in place.
    DeleteOlderJob(scheduler, task.prefix);
    const std::string name = GetExistingTaskName();
    // With replace the existing job is not judged and is treated as absent, so the new job takes
    // the normal delay.
    const ExistingJob existing = replace ? ExistingJob::Absent : JudgeExistingJob(scheduler, name);
    if (existing == ExistingJob::Sound) return ERROR_SUCCESS;
    TASK_TRIGGER trigger;
    // An unsound job's replacement comes after 5 minutes.
    if (!BuildTrigger(DelayOfKind(task.kind, existing == ExistingJob::Unsound), &trigger)) {
        UpdateLogLine("Task has invalid trigger settings!");
        return kTaskFailed;
    }
    // NewWorkItem refuses a name already in use, so the old job must be gone first; the delete's
    // result is ignored since there may be none.
    scheduler->Delete(Widen(name.c_str()).c_str());
    return SaveNewJob(scheduler, name, task, trigger, false);
}

DWORD AddTask9x(ITaskScheduler* scheduler, const TaskDescription& task, bool replace) {
    // 9x family: the stored name is judged, and when a new job is due every suite job is deleted
    // and a timestamped name is made.
    const ExistingJob existing = replace ? ExistingJob::Absent : JudgeExistingJob(scheduler, GetExistingTaskName());
    if (existing == ExistingJob::Sound) return ERROR_SUCCESS;
    TASK_TRIGGER trigger;
    if (!BuildTrigger(DelayOfKind(task.kind, existing == ExistingJob::Unsound), &trigger)) {
        UpdateLogLine("Task has invalid trigger settings!");
        return kTaskFailed;
    }
    DeleteSuiteTasks();
    const std::string name = Win9xJobNameNow(task.prefix);
    // The size counts the terminating zero; the name is stored before saving, so the next call
    // judges this job.
    WriteAgentProtected("Update", "TaskName", REG_SZ, name.c_str(), DWORD(name.size() + 1));
    return SaveNewJob(scheduler, name, task, trigger, true);
}

std::string ProgramShortPath() {
    char path[MAX_PATH] = "", shortPath[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A zero or full-buffer length means the path could not be had whole; the job then gets an
    // empty program.
    if (!length || length >= MAX_PATH) return std::string();
    const DWORD shortLength = GetShortPathNameA(path, shortPath, MAX_PATH);
    return shortLength && shortLength < MAX_PATH ? shortPath : path;
}

// The job files of deleted jobs, as some schedulers leave them behind.
void RemoveJobFile(const std::string& jobName) {
    char windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    if (!length || length >= MAX_PATH) return;
    // The file name is rebuilt from the name without its extension plus ".job" under the Windows
    // directory's tasks folder.
    std::string path = std::string(windows) + "\\tasks\\" + JobNameWithoutExtension(jobName) + ".job";
    // Setting FILE_ATTRIBUTE_NORMAL clears read-only so DeleteFileA can remove the file; the log
    // line appears only when a file was actually left and deleted.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileA(path.c_str()))
        UpdateLog("SUCCESS! Unexpected File: %s LastError: %ld", path.c_str(), long(GetLastError()));
}

std::vector<std::string> JobNames(ITaskScheduler* scheduler) {
    std::vector<std::string> names;
    ComPtr<IEnumWorkItems> items;
    if (FAILED(scheduler->Enum(items.receive())) || !items) return names;
    for (;;) {
        LPWSTR* batch = nullptr;
        ULONG fetched = 0;
        // Batches of up to 10; every name and each batch array are freed with CoTaskMemFree.
        // S_FALSE means fewer remained than asked, which ends the loop after that batch.
        const HRESULT hr = items->Next(10, &batch, &fetched);
        if (FAILED(hr) || !batch) break;
        for (ULONG i = 0; i < fetched; ++i) {
            names.push_back(Narrow(batch[i]));
            CoTaskMemFree(batch[i]);
        }
        CoTaskMemFree(batch);
        if (hr != S_OK || fetched == 0) break;
    }
    return names;
}

}  // namespace

std::string TaskNamePrefix() { return ResourceText(kPrefixId); }
std::string TaskComment() { return ResourceText(kCommentId); }

std::string GetExistingTaskName() {
    const std::string prefix = TaskNamePrefix();
    if (!IsWindowsNT()) {
        const std::string stored = StoredTaskName();
        // 9x family: the stored "TaskName", or the bare prefix of the oldest naming when none is
        // stored.
        return stored.empty() ? prefix : stored;
    }
    std::string domain, user;
    ProcessUser(&domain, &user);
    return NtJobName(prefix, domain, user);
}

int CTASK_IsInvalidTime(ITask* task) {
    WORD count = 0;
    // FillJob makes exactly one trigger; any other count, or a null task, is answered as unsound.
    if (!task || FAILED(task->GetTriggerCount(&count)) || count != 1) {
        UpdateLogLine("Could not get task trigger count. Task replaced");
        return 1;
    }
    ComPtr<ITaskTrigger> trigger;
    TASK_TRIGGER settings = {};
    // The size field must be set before GetTrigger fills the structure.
    settings.cbTriggerSize = sizeof(settings);
    if (FAILED(task->GetTrigger(0, trigger.receive())) || !trigger || FAILED(trigger->GetTrigger(&settings))) {
        UpdateLogLine("Could not read the task trigger. Task replaced");
        return 1;
    }
    // An absent "UpdateDeadline" is written as 7; 0 or more than 3650 also give 7.
    const uint32_t deadline = ClampDeadlineDays(UpdateDword("UpdateDeadline", kDefaultDeadlineDays));
    SYSTEMTIME start = {};
    start.wYear = settings.wBeginYear;
    start.wMonth = settings.wBeginMonth;
    start.wDay = settings.wBeginDay;
    start.wHour = settings.wStartHour;
    start.wMinute = settings.wStartMinute;
    FILETIME moment;
    // Fields that form no valid date fail the conversion and count as past due.
    if (!SystemTimeToFileTime(&start, &moment)) {
        UpdateLogLine("Task trigger is past due.");
        return 1;
    }
    // Both times are local, so the comparison needs no time zone. Example: with a 7-day deadline,
    // a trigger 8 days ahead is beyond it, and one a minute ago is past due.
    switch (JudgeTrigger(FileTimeTicks(LocalNow()), FileTimeTicks(moment), deadline)) {
    case TriggerVerdict::PastDue:
        UpdateLogLine("Task trigger is past due.");
        return 1;
    case TriggerVerdict::BeyondDeadline:
        UpdateLog("Task would not have triggered within the next %u days. Task replaced.", unsigned(deadline));
        return 1;
    case TriggerVerdict::Valid:
        break;
    }
    return 0;
}

int VDSCHED_IsTaskOverdue(const std::string& name) {
    ComPtr<ITaskScheduler> scheduler = CreateScheduler(
        "VDSCHED_IsTaskOverdue: failed to create a task scheduler interface. Return = 0x%08X\n",
        "VDSCHED_IsTaskOverdue: REGDB_E_CLASSNOTREG returned.  This means no scheduler is installed (user probably "
        "running IE4 or earlier, could be corrupted install).");
    // 2 stands for no scheduler here and for no job below, distinct from 1 for unsound.
    if (!scheduler) return 2;
    HRESULT hr = S_OK;
    ComPtr<ITask> task = ActivateTask(scheduler.get(), name, &hr);
    if (!task) {
        UpdateLog("VDSCHED_IsTaskOverdue: pITS->Activate Failed with hr: %X", unsigned(hr));
        return 2;
    }
    const int invalid = CTASK_IsInvalidTime(task.get());
    UpdateLog("VDSCHED_IsTaskOverdue: CTASK_IsInvalidTime returned dwRet: %d", invalid);
    return invalid;
}

int CTASK_IsTaskOverdue() {
    const std::string name = GetExistingTaskName();
    UpdateLog("CTASK_IsTaskOverdue: GetExistingTaskName returned: %s", name.c_str());
    return VDSCHED_IsTaskOverdue(name);
}

DWORD CTASK_AddTask(const TaskDescription& task, bool replace) {
    // The prefix is checked before COM is touched: with an empty prefix IsSuiteJobName matches
    // nothing, so no job made would be recognized later.
    if (task.prefix.empty()) {
        UpdateLogLine("ERROR!  CTASK_AddTask: the job name's prefix is missing from the resource module.");
        return kTaskFailed;
    }
    ComPtr<ITaskScheduler> scheduler =
        CreateScheduler("CTASK_AddTask() - failed to create a task scheduler interface. Return = 0x%08X\n",
                        kNoSchedulerLine);
    if (!scheduler) return kTaskFailed;
    return !IsWindowsNT() ? AddTask9x(scheduler.get(), task, replace) : AddTaskNt(scheduler.get(), task, replace);
}

DWORD CTASK_AddUpdateTask(int32_t kind, bool replace) {
    TaskDescription task;
    task.prefix = TaskNamePrefix();
    task.program = ProgramShortPath();
    task.parameters = "/Schedule";
    task.comment = TaskComment();
    task.kind = kind;
    if (CTASK_AddTask(task, replace) != ERROR_SUCCESS)
        UpdateLogLine("ERROR!  The update task could not be created.");
    // The scheduler service is ensured whether or not the job was made, and its state alone is the
    // result; a failed job is only logged.
    const DWORD running = EnsureSchedulerRuns();
    if (running != ERROR_SUCCESS) UpdateLogLine("ERROR!  Could not start task manager - user access denied.");
    return running;
}

int DeleteSuiteTasks() {
    const std::string prefix = TaskNamePrefix();
    // Returns 0 with nothing deleted when the prefix or the scheduler is missing, the same as when
    // no job matched.
    if (prefix.empty()) {
        UpdateLogLine("ERROR!  DeleteSuiteTasks: the job name's prefix is missing; no job deleted.");
        return 0;
    }
    ComPtr<ITaskScheduler> scheduler =
        CreateScheduler("DeleteSuiteTasks - failed to create a task scheduler interface. Return = 0x%08X\n",
                        kNoSchedulerLine);
    if (!scheduler) return 0;
    int deleted = 0;
    for (const std::string& name : JobNames(scheduler.get())) {
        if (!IsSuiteJobName(name, prefix)) continue;
        // Listed names carry ".job" while Delete takes the bare name; a failed delete is not
        // counted and its file stays.
        if (FAILED(scheduler->Delete(Widen(JobNameWithoutExtension(name).c_str()).c_str()))) continue;
        ++deleted;
        RemoveJobFile(name);
    }
    return deleted;
}

}  // namespace vd
