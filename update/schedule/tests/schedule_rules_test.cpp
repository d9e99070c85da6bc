// The job's rules: delays and deadlines from values any user can write,
// saturating time arithmetic, trigger validity and job names.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "update/schedule/schedule_rules.h"

namespace vd {
namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
// 2026-12-12 12:00 as FILETIME ticks; only differences matter here.
constexpr uint64_t kNow = 134100000000000000ULL;

TEST(ScheduleRules, DelaysOutsideOneMinuteToThirtyDaysTakeTheDefault) {
    struct Row { uint32_t stored, fallback, expected; };
    const Row rows[] = {
        {240, 5, 240}, {1, 5, 1}, {43200, 5, 43200}, {43201, 5, 5}, {0, 240, 240}, {0xFFFFFFFF, 240, 240},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        EXPECT_EQ(ClampDelayMinutes(row.stored, row.fallback), row.expected);
    }
}

TEST(ScheduleRules, DeadlinesOutsideOneToTenYearsTakeSevenDays) {
    const uint32_t rows[][2] = {{7, 7}, {1, 1}, {3650, 3650}, {3651, 7}, {0, 7}, {0xFFFFFFFF, 7}};
    for (const auto& row : rows) EXPECT_EQ(ClampDeadlineDays(row[0]), row[1]) << row[0];
}

TEST(ScheduleRules, NextDelayByKind) {
    struct Row { int32_t kind; uint32_t delay; bool invalid; unsigned random; uint32_t expected; };
    const Row rows[] = {
        {TASK_UPDATE_CHECK, 240, false, 61, 241},  // random % 60 added
        {TASK_UPDATE_CHECK, 240, false, 59, 299},
        {TASK_CONNECTIVITY, 5, false, 59, 5},      // no random extra
        {TASK_REMIND_LATER, 1440, false, 7, 1440},
        {TASK_REMIND_LATER, 0, false, 7, 240},     // out of range: the kind's default
        {TASK_CONNECTIVITY, 0xFFFFFFFF, false, 0, 5},
        {TASK_UPDATE_CHECK, 240, true, 59, 5},     // after an invalid job: 5 minutes flat
        {7, 100, false, 0, 100},                   // unknown kinds are update checks
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << " delay " << row.delay);
        EXPECT_EQ(NextDelayMinutes(row.kind, row.delay, row.invalid, row.random), row.expected);
    }
}

TEST(ScheduleRules, KindRulesNameTheirValues) {
    EXPECT_STREQ(RuleOfKind(TASK_CONNECTIVITY).delayValue, "ConnectivityCheck");
    EXPECT_STREQ(RuleOfKind(TASK_UPDATE_CHECK).delayValue, "PingInterval");
    EXPECT_STREQ(RuleOfKind(TASK_REMIND_LATER).delayValue, "RemindLater");
    EXPECT_STREQ(RuleOfKind(TASK_REMIND_LATER).logLine, "Task: RemindLater");
}

TEST(ScheduleRules, TimeArithmeticSaturates) {
    EXPECT_EQ(MinutesToTicks(1), 600000000ULL);
    EXPECT_EQ(DaysToTicks(7), 7 * 864000000000ULL);
    EXPECT_EQ(DaysToTicks(0xFFFFFFFFULL * 1000000), kMax);
    EXPECT_EQ(MinutesToTicks(kMax / 2), kMax);
    EXPECT_EQ(AddTicksSaturating(kMax - 5, 10), kMax);
    EXPECT_EQ(AddTicksSaturating(5, 10), 15u);
}

TEST(ScheduleRules, TriggerJudgedAgainstNowAndDeadline) {
    struct Row { const char* what; uint64_t trigger; uint32_t deadline; TriggerVerdict expected; };
    const Row rows[] = {
        {"one interval ahead", kNow + MinutesToTicks(240), 7, TriggerVerdict::Valid},
        {"exactly now", kNow, 7, TriggerVerdict::Valid},
        {"a minute ago", kNow - MinutesToTicks(1), 7, TriggerVerdict::PastDue},
        {"at the deadline", kNow + DaysToTicks(7), 7, TriggerVerdict::Valid},
        {"past the deadline", kNow + DaysToTicks(7) + 1, 7, TriggerVerdict::BeyondDeadline},
        {"far future, longest deadline", kMax, 3650, TriggerVerdict::BeyondDeadline},
        {"huge deadline saturates", kMax, 0xFFFFFFFF, TriggerVerdict::Valid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(JudgeTrigger(kNow, row.trigger, row.deadline), row.expected);
    }
}

TEST(ScheduleRules, OverdueOnceTheDeadlineHasPassedSinceTheLastContact) {
    EXPECT_FALSE(IsPastDeadline(kNow, kNow - DaysToTicks(6), 7));
    EXPECT_TRUE(IsPastDeadline(kNow, kNow - DaysToTicks(7), 7));
    EXPECT_TRUE(IsPastDeadline(kNow, 0, 7));
    EXPECT_FALSE(IsPastDeadline(kNow, kMax - 1, 7));  // a contact "in the future" never overflows into the past
    EXPECT_FALSE(IsPastDeadline(kNow, kNow, 0xFFFFFFFF));
}

TEST(ScheduleRules, JobNames) {
    EXPECT_EQ(NtJobName("VandrelNet Bastion Update", "HOME", "ann"), "VandrelNet Bastion Update (HOME-ann)");
    EXPECT_EQ(NtJobName("VandrelNet Bastion Update", "", "ann"), "VandrelNet Bastion Update (ann)");
    EXPECT_EQ(Win9xJobName("P", 3, 7, 2026, 9, 5, 1), "P 03072026090501");
    EXPECT_EQ(JobNameWithoutExtension("P (ann).JOB"), "P (ann)");
    EXPECT_EQ(JobNameWithoutExtension("P (ann)"), "P (ann)");
}

TEST(ScheduleRules, SuiteJobsAreRecognisedByTheirNamingOnly) {
    struct Row { const char* name; const char* prefix; bool expected; };
    const Row rows[] = {
        {"VD Update (HOME-ann).job", "VD Update", true},
        {"vd update (bob)", "VD Update", true},            // job names ignore case
        {"VD Update 03072026090501.job", "VD Update", true},
        {"VD Update", "VD Update", true},                 // the oldest naming
        {"VD Update 0307202609050.job", "VD Update", false},
        {"VD Update Helper.job", "VD Update", false},
        {"VD Updater (ann).job", "VD Update", false},
        {"Backup (ann).job", "VD Update", false},
        {"Backup (ann).job", "", false},                   // an empty prefix matches nothing
        {"", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsSuiteJobName(row.name, row.prefix), row.expected);
    }
}

}  // namespace
}  // namespace vd
