#pragma once
// The update engine's job in the Task Scheduler: it starts the engine with
// "/Schedule" after a delay, and each run replaces it with the next one.
// Results: 0, or ERROR_ACCESS_DENIED (5) for every failure; the overdue
// tests answer 1 overdue (invalid), 0 valid, 2 no job or no scheduler.
#include <windows.h>
#include <mstask.h>

#include <string>

#include "update/schedule/schedule_rules.h"

namespace vd {

// What a new job holds.
struct TaskDescription {
    std::string prefix;      // the job name's prefix (resource string 33)
    std::string program;     // full path, short form
    std::string parameters;  // "/Schedule"
    std::string comment;     // resource string 34
    int32_t kind = TASK_UPDATE_CHECK;
};

// The engine's own job: this program with "/Schedule". Without `replace` a
// sound existing job stays. Answers whether the scheduler service runs (0)
// or could not be started (5); a job that could not be made is logged.
DWORD CTASK_AddUpdateTask(int32_t kind, bool replace);

DWORD CTASK_AddTask(const TaskDescription& task, bool replace);
int CTASK_IsTaskOverdue();
int VDSCHED_IsTaskOverdue(const std::string& name);
// 1 when the job's trigger is unsound (not exactly one trigger, unreadable,
// past, or beyond "UpdateDeadline" days), else 0.
int CTASK_IsInvalidTime(ITask* task);
// The job name of this user (NT family) or the stored "TaskName" (9x).
std::string GetExistingTaskName();
// Deletes every job of the suite (of any user); the number deleted.
int DeleteSuiteTasks();

// FILETIME as one number of 100-ns ticks.
inline uint64_t FileTimeTicks(const FILETIME& time) {
    return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The job's prefix and comment from the resource module; empty when absent.
std::string TaskNamePrefix();
std::string TaskComment();

}  // namespace vd
