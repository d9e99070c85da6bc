/*
 * Holds the scheduled job's rules. A table gives each kind its delay setting. Out-of-range
 * settings fall back to defaults. FILETIME-tick arithmetic saturates instead of overflowing, and
 * the trigger verdict and overdue test are built on it. Two job-name forms can be built and later
 * recognized. Names compare without regard to case because they are file names.
 */
#include "update/schedule/schedule_rules.h"

#include <cctype>
#include <cstdio>
#include <limits>

namespace vd {

namespace {

// Indexed directly by TaskKind value, so the order must follow the enum: connectivity, update
// check, remind later.
const TaskKindRule kKindRules[] = {
    {"ConnectivityCheck", 5, "Task: Connectivity"},
    {"PingInterval", 240, "Task: UpdateCheck"},
    {"RemindLater", 240, "Task: RemindLater"},
};

constexpr uint64_t kMaxTicks = std::numeric_limits<uint64_t>::max();

uint64_t MultiplySaturating(uint64_t a, uint64_t b) {
    // Saturates instead of wrapping: a product above 2^64 - 1 becomes that maximum, which later
    // compares as far in the future.
    if (a != 0 && b > kMaxTicks / a) return kMaxTicks;
    return a * b;
}

// Job names are file names: compared without regard to case.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool EndsWithJob(const std::string& name) { return name.size() >= 4 && SameText(name.substr(name.size() - 4), ".job"); }

}  // namespace

const TaskKindRule& RuleOfKind(int32_t kind) {
    // Negative or too large kinds take the update check's rule rather than indexing outside the
    // table.
    if (kind < TASK_CONNECTIVITY || kind > TASK_REMIND_LATER) return kKindRules[TASK_UPDATE_CHECK];
    return kKindRules[kind];
}

uint32_t ClampDelayMinutes(uint32_t stored, uint32_t fallback) {
    return stored >= 1 && stored <= kMaxDelayMinutes ? stored : fallback;
}

uint32_t ClampDeadlineDays(uint32_t stored) {
    return stored >= 1 && stored <= kMaxDeadlineDays ? stored : kDefaultDeadlineDays;
}

uint32_t NextDelayMinutes(int32_t kind, uint32_t kindDelay, bool previousJobInvalid, unsigned random) {
    if (previousJobInvalid) return kInvalidJobDelayMinutes;
    const uint32_t delay = ClampDelayMinutes(kindDelay, RuleOfKind(kind).defaultMinutes);
    // Example: kind delay 240 and random 1234 give 240 + 34 = 274 minutes; the other kinds take
    // the clamped delay alone.
    return kind == TASK_UPDATE_CHECK ? delay + random % 60 : delay;
}

uint64_t AddTicksSaturating(uint64_t moment, uint64_t ticks) {
    return ticks > kMaxTicks - moment ? kMaxTicks : moment + ticks;
}

uint64_t MinutesToTicks(uint64_t minutes) { return MultiplySaturating(minutes, kTicksPerMinute); }

uint64_t DaysToTicks(uint64_t days) { return MultiplySaturating(days, kTicksPerDay); }

TriggerVerdict JudgeTrigger(uint64_t nowLocal, uint64_t triggerLocal, uint32_t deadlineDays) {
    if (nowLocal > triggerLocal) return TriggerVerdict::PastDue;
    // Example: a 7-day deadline and a trigger 8 days ahead give BeyondDeadline; a trigger equal to
    // now is Valid.
    if (AddTicksSaturating(nowLocal, DaysToTicks(deadlineDays)) < triggerLocal) return TriggerVerdict::BeyondDeadline;
    return TriggerVerdict::Valid;
}

bool IsPastDeadline(uint64_t nowUtc, uint64_t lastConnectedUtc, uint32_t deadlineDays) {
    return nowUtc >= AddTicksSaturating(lastConnectedUtc, DaysToTicks(deadlineDays));
}

std::string NtJobName(const std::string& prefix, const std::string& domain, const std::string& user) {
    return prefix + " (" + (domain.empty() ? std::string() : domain + "-") + user + ")";
}

std::string Win9xJobName(const std::string& prefix, unsigned month, unsigned day, unsigned year, unsigned hour,
                         unsigned minute, unsigned second) {
    char stamp[64];
    // Each field is reduced modulo its width, so the stamp is always a blank and 14 digits, the
    // form IsSuiteJobName accepts.
    snprintf(stamp, sizeof(stamp), " %02u%02u%04u%02u%02u%02u", month % 100, day % 100, year % 10000, hour % 100,
             minute % 100, second % 100);
    return prefix + stamp;
}

std::string JobNameWithoutExtension(const std::string& name) {
    return EndsWithJob(name) ? name.substr(0, name.size() - 4) : name;
}

bool IsSuiteJobName(const std::string& jobName, const std::string& prefix) {
    if (prefix.empty()) return false;
    const std::string name = JobNameWithoutExtension(jobName);
    if (name.size() < prefix.size() || !SameText(name.substr(0, prefix.size()), prefix)) return false;
    const std::string rest = name.substr(prefix.size());
    if (rest.empty()) return true;  // the oldest naming: the prefix alone
    // NT naming: only the " (" start and a closing ")" are checked, not what lies between.
    if (rest.compare(0, 2, " (") == 0) return rest.back() == ')';
    // Example: "P 01022003040506.job" with prefix "P" leaves " 01022003040506", 15 characters, so
    // it matches.
    if (rest.size() != 15 || rest[0] != ' ') return false;
    for (size_t i = 1; i < rest.size(); ++i)
        if (!isdigit(static_cast<unsigned char>(rest[i]))) return false;
    return true;
}

}  // namespace vd
