// The engine's job in the prefix's Task Scheduler, made and judged through
// the real ITaskScheduler, read back as a peer would. Jobs never fire under
// Wine: what each job holds is what is checked.
#include <gtest/gtest.h>

#include <algorithm>

#include "job_probe.h"
#include "support/settings.h"
#include "support/testing/registry_fixture.h"
#include "support/testing/testkit.h"
#include "update/schedule/scheduled_task.h"

namespace vd {
namespace {

using namespace vd::testing;

const char kOtherJob[] = "Nightly Backup (someone)";

void WriteUpdateDword(const char* name, DWORD value) {
    WriteAgentProtected("Update", name, REG_DWORD, &value, sizeof(value));
}

class ScheduledTaskTest : public SuiteRegistryTest {
protected:
    void SetUp() override {
        SuiteRegistryTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(apartment_.result()));
        prefix_ = TaskNamePrefix();
        ASSERT_FALSE(prefix_.empty()) << "BnRes.dll beside the test program names the job";
        name_ = GetExistingTaskName();
        program_ = BinDir() + "\\VdUpdate.exe";
        RemoveSuiteJobs();
    }
    void TearDown() override {
        RemoveSuiteJobs();
        DeleteJob(kOtherJob);
        SuiteRegistryTest::TearDown();
    }
    void RemoveSuiteJobs() {
        for (const std::string& job : JobNames())
            if (IsSuiteJobName(job, prefix_)) DeleteJob(job);
    }
    TaskDescription Description(int32_t kind) const {
        TaskDescription task;
        task.prefix = prefix_;
        task.program = program_;
        task.parameters = "/Schedule";
        task.comment = "comment";
        task.kind = kind;
        return task;
    }

    ComApartment apartment_;
    std::string prefix_, name_, program_;
};

TEST_F(ScheduledTaskTest, NewJobRunsTheEngineWithScheduleDailyEveryFiveMinutes) {
    WriteUpdateDword("PingInterval", 240);
    ASSERT_EQ(CTASK_AddTask(Description(TASK_UPDATE_CHECK), true), 0u);
    EXPECT_EQ(name_.compare(0, prefix_.size() + 2, prefix_ + " ("), 0) << name_;
    const SavedJob job = ReadJob(name_);
    ASSERT_TRUE(job.found) << name_;
    EXPECT_EQ(job.application, program_);
    EXPECT_EQ(job.parameters, "/Schedule");
    EXPECT_EQ(job.comment, "comment");
    EXPECT_FALSE(job.workingDirectory.empty());
    EXPECT_EQ(job.flags, DWORD(TASK_FLAG_RUN_ONLY_IF_LOGGED_ON));
    EXPECT_EQ(job.triggerCount, 1);
    EXPECT_EQ(job.trigger.TriggerType, TASK_TIME_TRIGGER_DAILY);
    EXPECT_EQ(job.trigger.Type.Daily.DaysInterval, 1);
    EXPECT_EQ(job.trigger.MinutesDuration, 1440u);
    EXPECT_EQ(job.trigger.MinutesInterval, 5u);
    EXPECT_GE(job.StartsInMinutes(), 239.0);  // the interval plus 0..59 random minutes
    EXPECT_LE(job.StartsInMinutes(), 240.0 + 59.0);
}

TEST_F(ScheduledTaskTest, DelayOfEachKindAndTheirClamps) {
    struct Row { int32_t kind; const char* value; DWORD stored; double low, high; };
    const Row rows[] = {
        {TASK_CONNECTIVITY, "ConnectivityCheck", 15, 14, 15},
        {TASK_REMIND_LATER, "RemindLater", 1440, 1439, 1440},
        {TASK_REMIND_LATER, "RemindLater", 0xFFFFFFFF, 239, 240},  // beyond 30 days: the default
        {TASK_UPDATE_CHECK, "PingInterval", 0, 239, 299},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.value << " = " << row.stored);
        WriteUpdateDword(row.value, row.stored);
        ASSERT_EQ(CTASK_AddTask(Description(row.kind), true), 0u);
        const SavedJob job = ReadJob(name_);
        ASSERT_TRUE(job.found);
        EXPECT_GE(job.StartsInMinutes(), row.low);
        EXPECT_LE(job.StartsInMinutes(), row.high);
    }
}

TEST_F(ScheduledTaskTest, AlwaysStandbyAddsSystemRequired) {
    const char standby[] = "1";
    WriteAgentProtected("Update", "AlwaysStandby", REG_SZ, standby, sizeof(standby));
    ASSERT_EQ(CTASK_AddTask(Description(TASK_UPDATE_CHECK), true), 0u);
    EXPECT_EQ(ReadJob(name_).flags, DWORD(TASK_FLAG_RUN_ONLY_IF_LOGGED_ON | TASK_FLAG_SYSTEM_REQUIRED));
    WriteAgentProtected("Update", "AlwaysStandby", REG_SZ, "", 1);
    ASSERT_EQ(CTASK_AddTask(Description(TASK_UPDATE_CHECK), true), 0u);
    EXPECT_EQ(ReadJob(name_).flags, DWORD(TASK_FLAG_RUN_ONLY_IF_LOGGED_ON));
}

TEST_F(ScheduledTaskTest, SoundJobStaysUnsoundOnesAreReplacedAfterFiveMinutes) {
    struct Row { const char* what; long startsIn; int triggers; bool stays; };
    const Row rows[] = {
        {"one hour ahead", 60, 1, true},
        {"started an hour ago", -60, 1, false},
        {"beyond the 7-day deadline", 8 * 24 * 60, 1, false},
        {"two triggers", 60, 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(CraftJob(name_, "C:\\crafted.exe", row.startsIn, row.triggers));
        EXPECT_EQ(CTASK_IsTaskOverdue(), row.stays ? 0 : 1);
        ASSERT_EQ(CTASK_AddTask(Description(TASK_UPDATE_CHECK), false), 0u);
        const SavedJob job = ReadJob(name_);
        ASSERT_TRUE(job.found);
        if (row.stays) {
            EXPECT_EQ(job.application, "C:\\crafted.exe");
        } else {
            EXPECT_EQ(job.application, program_);
            EXPECT_EQ(job.triggerCount, 1);
            EXPECT_GE(job.StartsInMinutes(), 4.0);  // an unsound job came before: 5 minutes
            EXPECT_LE(job.StartsInMinutes(), 5.0);
        }
    }
}

TEST_F(ScheduledTaskTest, NoJobIsNeitherOverdueNorValid) { EXPECT_EQ(CTASK_IsTaskOverdue(), 2); }

TEST_F(ScheduledTaskTest, StoredTaskNameOutsideTheSuiteDeletesNothing) {
    ASSERT_TRUE(CraftJob(kOtherJob, "C:\\backup.exe", 60));
    WriteAgentProtected("Update", "TaskName", REG_SZ, kOtherJob, sizeof(kOtherJob));
    ASSERT_EQ(CTASK_AddTask(Description(TASK_UPDATE_CHECK), true), 0u);
    EXPECT_TRUE(ReadJob(kOtherJob).found);
    EXPECT_TRUE(ReadJob(name_).found);
}

TEST_F(ScheduledTaskTest, EmptyPrefixMakesNoJob) {
    TaskDescription task = Description(TASK_UPDATE_CHECK);
    task.prefix.clear();
    EXPECT_EQ(CTASK_AddTask(task, true), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(ResultLogContains("Update\\ResultLog",
                                  "ERROR!  CTASK_AddTask: the job name's prefix is missing from the resource module."));
}

TEST_F(ScheduledTaskTest, DeleteSuiteTasksRemovesEverySuiteJobAndNothingElse) {
    // This user's job first: making it removes a job named by the bare prefix.
    ASSERT_EQ(CTASK_AddTask(Description(TASK_UPDATE_CHECK), true), 0u);
    const std::string others[] = {prefix_ + " (OTHERPC-bob)", prefix_ + " 03072026090501", prefix_};
    for (const std::string& job : others) ASSERT_TRUE(CraftJob(job, "C:\\old.exe", 60));
    ASSERT_TRUE(CraftJob(kOtherJob, "C:\\backup.exe", 60));
    ASSERT_TRUE(CraftJob(prefix_ + " Helper", "C:\\helper.exe", 60));
    std::string before;
    for (const std::string& job : JobNames()) before += job + "; ";
    EXPECT_EQ(DeleteSuiteTasks(), 4) << before;
    const std::vector<std::string> left = JobNames();
    EXPECT_NE(std::find(left.begin(), left.end(), kOtherJob), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), prefix_ + " Helper"), left.end());
    for (const std::string& job : others) EXPECT_EQ(std::find(left.begin(), left.end(), job), left.end()) << job;
    DeleteJob(prefix_ + " Helper");
}

TEST_F(ScheduledTaskTest, OnlyTheJobInPlaceOfAnUnsoundOneComesAfterFiveMinutes) {
    // One process: an unsound job found earlier must not shorten the jobs after it.
    ASSERT_TRUE(CraftJob(name_, "C:\\crafted.exe", -60));
    ASSERT_EQ(CTASK_AddTask(Description(TASK_UPDATE_CHECK), false), 0u);
    EXPECT_LE(ReadJob(name_).StartsInMinutes(), 5.0);
    struct Row { int32_t kind; const char* value; DWORD stored; double low, high; };
    const Row rows[] = {
        {TASK_REMIND_LATER, "RemindLater", 30, 29, 30},  // the user's choice, as the remind-later link makes it
        {TASK_UPDATE_CHECK, "PingInterval", 240, 239, 299},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        WriteUpdateDword(row.value, row.stored);
        EXPECT_EQ(CTASK_AddUpdateTask(row.kind, true), 0u);
        const SavedJob job = ReadJob(name_);
        ASSERT_TRUE(job.found);
        EXPECT_GE(job.StartsInMinutes(), row.low);
        EXPECT_LE(job.StartsInMinutes(), row.high);
    }
}

// A job that cannot be saved: a folder holds its file's name.
TEST_F(ScheduledTaskTest, JobThatCouldNotBeMadeIsLoggedAndTheSchedulerStillAnswers) {
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string file = std::string(windows) + "\\tasks\\" + name_ + ".job";
    const char kLine[] = "ERROR!  The update task could not be created.";
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "blocked" : "free");
        DeleteSuiteTree();
        RemoveSuiteJobs();
        if (blocked) {
            ASSERT_TRUE(CreateDirectoryA(file.c_str(), nullptr));
        }
        EXPECT_EQ(CTASK_AddUpdateTask(TASK_UPDATE_CHECK, true), 0u) << "the scheduler runs either way";
        EXPECT_EQ(ResultLogContains("Update\\ResultLog", kLine), blocked);
        EXPECT_EQ(ReadJob(name_).found, !blocked);
        RemoveDirectoryA(file.c_str());
    }
}

// A job whose only trigger cannot be read.
class UnreadableTriggerTask : public ITask {
public:
    HRESULT WINAPI QueryInterface(REFIID, void** out) override { *out = nullptr; return E_NOINTERFACE; }
    ULONG WINAPI AddRef() override { return 1; }
    ULONG WINAPI Release() override { return 1; }
    HRESULT WINAPI GetTriggerCount(WORD* count) override { *count = 1; return S_OK; }
    HRESULT WINAPI GetTrigger(WORD, ITaskTrigger** trigger) override { *trigger = nullptr; return E_FAIL; }
    HRESULT WINAPI CreateTrigger(WORD*, ITaskTrigger**) override { return E_NOTIMPL; }
    HRESULT WINAPI DeleteTrigger(WORD) override { return E_NOTIMPL; }
    HRESULT WINAPI GetTriggerString(WORD, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT WINAPI GetRunTimes(const LPSYSTEMTIME, const LPSYSTEMTIME, WORD*, LPSYSTEMTIME*) override { return E_NOTIMPL; }
    HRESULT WINAPI GetNextRunTime(SYSTEMTIME*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetIdleWait(WORD, WORD) override { return E_NOTIMPL; }
    HRESULT WINAPI GetIdleWait(WORD*, WORD*) override { return E_NOTIMPL; }
    HRESULT WINAPI Run() override { return E_NOTIMPL; }
    HRESULT WINAPI Terminate() override { return E_NOTIMPL; }
    HRESULT WINAPI EditWorkItem(HWND, DWORD) override { return E_NOTIMPL; }
    HRESULT WINAPI GetMostRecentRunTime(SYSTEMTIME*) override { return E_NOTIMPL; }
    HRESULT WINAPI GetStatus(HRESULT*) override { return E_NOTIMPL; }
    HRESULT WINAPI GetExitCode(DWORD*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetComment(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT WINAPI GetComment(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetCreator(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT WINAPI GetCreator(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetWorkItemData(WORD, BYTE[]) override { return E_NOTIMPL; }
    HRESULT WINAPI GetWorkItemData(WORD*, BYTE**) override { return E_NOTIMPL; }
    HRESULT WINAPI SetErrorRetryCount(WORD) override { return E_NOTIMPL; }
    HRESULT WINAPI GetErrorRetryCount(WORD*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetErrorRetryInterval(WORD) override { return E_NOTIMPL; }
    HRESULT WINAPI GetErrorRetryInterval(WORD*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetFlags(DWORD) override { return E_NOTIMPL; }
    HRESULT WINAPI GetFlags(DWORD*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetAccountInformation(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT WINAPI GetAccountInformation(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetApplicationName(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT WINAPI GetApplicationName(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetParameters(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT WINAPI GetParameters(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetWorkingDirectory(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT WINAPI GetWorkingDirectory(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetPriority(DWORD) override { return E_NOTIMPL; }
    HRESULT WINAPI GetPriority(DWORD*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetTaskFlags(DWORD) override { return E_NOTIMPL; }
    HRESULT WINAPI GetTaskFlags(DWORD*) override { return E_NOTIMPL; }
    HRESULT WINAPI SetMaxRunTime(DWORD) override { return E_NOTIMPL; }
    HRESULT WINAPI GetMaxRunTime(DWORD*) override { return E_NOTIMPL; }
};

TEST_F(ScheduledTaskTest, JobWhoseTriggerCannotBeReadIsUnsound) {
    UnreadableTriggerTask task;
    EXPECT_EQ(CTASK_IsInvalidTime(&task), 1);
    EXPECT_TRUE(ResultLogContains("Update\\ResultLog", "Could not read the task trigger. Task replaced"));
}

}  // namespace
}  // namespace vd
