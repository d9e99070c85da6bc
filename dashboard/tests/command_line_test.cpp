#include "dashboard/command_line.h"

#include <gtest/gtest.h>

namespace vd::dash {
namespace {

TEST(DashboardCommandLine, FirstCommandAndFirstTabWordWin) {
    struct Row { const char* arguments; int32_t command; int32_t tab; };
    const Row rows[] = {
        {nullptr, 4000, 5000},
        {"", 4000, 5000},
        {"/start kdr", 4000, 5001},
        {"/update", 4001, 5000},
        {"gxe start kdr", 4000, 5004},
        {"-UPDATE/Start /TWL", 4001, 5002},
        {"/start jyn", 4000, 5003},
        {"kdrx startup", 4000, 5000},       // whole words only
        {"\"C:\\x\\VdDash.exe\" /start twl", 4000, 5002},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments ? row.arguments : "(null)");
        const ParsedCommand parsed = ParseCommandLine(row.arguments);
        EXPECT_EQ(parsed.command, row.command);
        EXPECT_EQ(parsed.tab, row.tab);
    }
}

TEST(DashboardCommandLine, TabWordsNameTheApplications) {
    EXPECT_STREQ(TabWord(5001), "kdr");
    EXPECT_STREQ(TabWord(5004), "gxe");
    EXPECT_STREQ(TabWord(5000), "");
    EXPECT_STREQ(TabWord(4000), "");
}

TEST(DashboardPageLine, NeedsSizeAndTwoFlags) {
    struct Row { const char* line; bool ok; int32_t width; int32_t height; bool option2; bool sysMenu; };
    const Row rows[] = {
        {"760,540,0,1", true, 760, 540, false, true},
        {"760 540 1 0", true, 760, 540, true, false},
        {" 640 , 480 , 1yes , 10 , extra", true, 640, 480, true, true},
        {"760,540,1", false, 0, 0, false, false},   // three tokens
        {"", false, 0, 0, false, false},
        {"wide,540,1,1", false, 0, 0, false, false},
        {"760,540x,1,1", false, 0, 0, false, false},
        {"-5,540,1,1", false, 0, 0, false, false},
        {"99999999999,540,1,1", false, 0, 0, false, false},
        {"0,540,1,1", false, 0, 0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        PageWindowInfo info;
        ASSERT_EQ(ParsePageLine(row.line, &info), row.ok);
        if (!row.ok) continue;
        EXPECT_EQ(info.width, row.width);
        EXPECT_EQ(info.height, row.height);
        EXPECT_EQ(info.showOption2, row.option2);
        EXPECT_EQ(info.sysMenu, row.sysMenu);
        EXPECT_EQ(info.x, 0);
        EXPECT_EQ(info.y, 0);
    }
}

}  // namespace
}  // namespace vd::dash
