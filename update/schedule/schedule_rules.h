#pragma once
// The fixed rules of the engine's Task Scheduler job that need no Windows:
// the kinds of job and their delays, the clamps on values any user can
// write, the saturating time arithmetic (FILETIME ticks of 100 ns), the
// validity of an existing trigger, the overdue test and the job names.
#include <cstdint>
#include <string>

namespace vd {

enum TaskKind : int32_t {
    TASK_CONNECTIVITY = 0,   // "ConnectivityCheck" minutes after a failed connection
    TASK_UPDATE_CHECK = 1,   // "PingInterval" minutes plus a random 0..59 after a check
    TASK_REMIND_LATER = 2,   // "RemindLater" minutes, the user's choice
};

struct TaskKindRule {
    const char* delayValue;   // the DWORD under "Update" holding the delay in minutes
    uint32_t defaultMinutes;
    const char* logLine;      // logged when the job is made on the 9x family
};
// The rule of a kind; kinds outside the table take the update check's.
const TaskKindRule& RuleOfKind(int32_t kind);

// Delays and deadlines come from values every local user can write: a delay
// outside 1 minute..30 days, or a deadline outside 1..3650 days, gives the
// default, so that no trigger date is beyond what a trigger can hold.
constexpr uint32_t kMaxDelayMinutes = 43200;
constexpr uint32_t kMaxDeadlineDays = 3650;
constexpr uint32_t kDefaultDeadlineDays = 7;
uint32_t ClampDelayMinutes(uint32_t stored, uint32_t fallback);
uint32_t ClampDeadlineDays(uint32_t stored);

// A job made in place of one found invalid comes sooner; the jobs after it
// take their kind's delay again.
constexpr uint32_t kInvalidJobDelayMinutes = 5;
// The delay of the next job: the kind's delay, plus random % 60 for an
// update check, or 5 minutes in place of an invalid job.
uint32_t NextDelayMinutes(int32_t kind, uint32_t kindDelay, bool previousJobInvalid, unsigned random);

constexpr uint64_t kTicksPerMinute = 600000000ULL;
constexpr uint64_t kTicksPerDay = 24 * 60 * kTicksPerMinute;
uint64_t AddTicksSaturating(uint64_t moment, uint64_t ticks);
uint64_t MinutesToTicks(uint64_t minutes);
uint64_t DaysToTicks(uint64_t days);

enum class TriggerVerdict { Valid, PastDue, BeyondDeadline };
// A job's trigger (local time) is sound when it lies ahead of now, but no
// further than the deadline.
TriggerVerdict JudgeTrigger(uint64_t nowLocal, uint64_t triggerLocal, uint32_t deadlineDays);

// True when the deadline has passed since the last successful contact (UTC).
bool IsPastDeadline(uint64_t nowUtc, uint64_t lastConnectedUtc, uint32_t deadlineDays);

// NT family: "prefix (domain-user)", or "prefix (user)" without a domain.
std::string NtJobName(const std::string& prefix, const std::string& domain, const std::string& user);
// 9x family: "prefix MMDDYYYYhhmmss" of the local time.
std::string Win9xJobName(const std::string& prefix, unsigned month, unsigned day, unsigned year, unsigned hour,
                         unsigned minute, unsigned second);
// A job of the suite: its name (a trailing ".job" ignored) is the prefix
// followed by " (" (NT naming) or by a blank and 14 digits (9x naming). An
// empty prefix matches nothing.
bool IsSuiteJobName(const std::string& jobName, const std::string& prefix);
// The name without a trailing ".job" (any case).
std::string JobNameWithoutExtension(const std::string& name);

}  // namespace vd
