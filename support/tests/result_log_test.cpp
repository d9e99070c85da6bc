#include "support/result_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/testing/registry_fixture.h"
#include "support/settings.h"

namespace {

const char kCategory[] = "ResultLog";
const char kLogKey[] = "SOFTWARE\\VandrelNet\\Agent\\ResultLog";

class ResultLogTest : public vd::testing::SuiteRegistryTest {
protected:
    static DWORD Counter(const char* name) {
        DWORD value = 0xdeadbeef, size = sizeof(value);
        vd::ReadSetting(HKEY_LOCAL_MACHINE, kLogKey, name, nullptr, &value, &size, 0);
        return value;
    }
    static bool HasEntry(const char* name) {
        return vd::ReadSetting(HKEY_LOCAL_MACHINE, kLogKey, name, nullptr, nullptr, nullptr, 0) == 0;
    }
    static std::string Entry(const char* name) {
        char text[2048] = {};
        DWORD size = sizeof(text);
        vd::ReadSetting(HKEY_LOCAL_MACHINE, kLogKey, name, nullptr, text, &size, 0);
        return text;
    }
    static void SetCounter(const char* name, DWORD value) {
        ASSERT_EQ(0, vd::WriteSetting(HKEY_LOCAL_MACHINE, kLogKey, name, REG_DWORD, &value, 4, 0));
    }
};

TEST_F(ResultLogTest, FirstRunCreatesCountersAndFirstEntry) {
    vd::ResultLog log;
    ASSERT_EQ(1, log.Init(kCategory));
    ASSERT_EQ(0, log.Line(kCategory, "Agent started"));
    EXPECT_EQ(Counter("~MaxEntries"), 100u);
    EXPECT_EQ(Counter("~LastLogIdx"), 1u);
    const std::string entry = Entry("Log#001");
    EXPECT_NE(entry.find(" - Agent started"), std::string::npos) << entry;
    EXPECT_GT(entry.find(" - "), 0u) << "the stamp comes first";
}

TEST_F(ResultLogTest, RingWrapsAfterMaximumPlusOneEntries) {
    vd::ResultLog log;
    ASSERT_EQ(1, log.Init(kCategory));
    for (int i = 1; i <= 100; ++i) log.Format(kCategory, "entry %d", i);
    EXPECT_FALSE(HasEntry("Log#000"));
    log.Line(kCategory, "entry 101");
    EXPECT_NE(Entry("Log#000").find("entry 101"), std::string::npos);
    log.Line(kCategory, "entry 102");
    EXPECT_NE(Entry("Log#001").find("entry 102"), std::string::npos);
    EXPECT_EQ(Counter("~LastLogIdx"), 1u);
}

TEST_F(ResultLogTest, HandSetMaximumAndStaleIndex) {
    struct Row { DWORD max; DWORD last; const char* firstEntry; };
    const Row rows[] = {
        {5, 0, "Log#001"},
        {5, 5, "Log#001"},    // a stored index equal to the maximum restarts
        {100, 250, "Log#001"},
        {100, 41, "Log#042"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.last);
        vd::testing::DeleteSuiteTree();
        SetCounter("~MaxEntries", row.max);
        SetCounter("~LastLogIdx", row.last);
        vd::ResultLog log;
        ASSERT_EQ(1, log.Init(kCategory));
        log.Line(kCategory, "first");
        EXPECT_TRUE(HasEntry(row.firstEntry));
    }
    // With five entries the ring runs 1..5, then 0.
    vd::testing::DeleteSuiteTree();
    SetCounter("~MaxEntries", 5);
    vd::ResultLog log;
    log.Init(kCategory);
    for (int i = 0; i < 6; ++i) log.Line(kCategory, "x");
    EXPECT_TRUE(HasEntry("Log#005"));
    EXPECT_TRUE(HasEntry("Log#000"));
    EXPECT_FALSE(HasEntry("Log#006"));
}

TEST_F(ResultLogTest, WrongTypedMaximumIsReplacedWithDefault) {
    ASSERT_EQ(0, vd::WriteSetting(HKEY_LOCAL_MACHINE, kLogKey, "~MaxEntries", REG_SZ, "7", 2, 0));
    vd::ResultLog log;
    ASSERT_EQ(1, log.Init(kCategory));
    EXPECT_EQ(log.maxEntries(), 100);
    EXPECT_EQ(Counter("~MaxEntries"), 100u);
}

TEST_F(ResultLogTest, LongLinesAreCutAt1023Characters) {
    vd::ResultLog log;
    log.Init(kCategory);
    const std::string message(2000, 'm');
    ASSERT_EQ(0, log.Line(kCategory, message.c_str()));
    EXPECT_EQ(Entry("Log#001").size(), 1023u);
}

TEST_F(ResultLogTest, UpdateCategoryIsASubkeyOfUpdate) {
    vd::ResultLog log;
    ASSERT_EQ(1, log.Init(vd::kUpdateLogCategory));
    ASSERT_EQ(0, log.Line(vd::kUpdateLogCategory, "SUCCESS! checked"));
    EXPECT_EQ(0, vd::ReadSetting(HKEY_LOCAL_MACHINE, "SOFTWARE\\VandrelNet\\Agent\\Update\\ResultLog",
                                 "Log#001", nullptr, nullptr, nullptr, 0));
}

}  // namespace
