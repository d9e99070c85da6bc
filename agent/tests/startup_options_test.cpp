#include <gtest/gtest.h>

#include "startup_options.h"

namespace vd::agent {
namespace {

TEST(ParseCommandLine, ReadsEveryOption) {
    const std::string longName(300, 'x');
    const std::string fullName(kMaxEventName, 'y');
    struct Row {
        std::vector<std::string> args;
        ServerAction server; bool dash, splash, wizard; std::string event;
    };
    const Row rows[] = {
        {{"C:\\Suite\\VdAgent.exe"}, ServerAction::None, false, true, true, ""},
        {{"VdAgent.exe", "/nosplash", "-nowow"}, ServerAction::None, false, false, false, ""},
        {{"VdAgent.exe", "C:/NOWOW", "x-LaunchBN"}, ServerAction::None, true, true, false, ""},
        {{"VdAgent.exe", "nosplash", "/nosplashes"}, ServerAction::None, false, true, true, ""},
        {{"VdAgent.exe", "/EVENT:Setup_Done"}, ServerAction::None, false, true, true, "Setup_Done"},
        {{"VdAgent.exe", "/event:" + longName}, ServerAction::None, false, true, true, ""},
        {{"VdAgent.exe", "/event:" + fullName}, ServerAction::None, false, true, true, fullName},
        {{"VdAgent.exe", "/event:"}, ServerAction::None, false, true, true, ""},
        {{"VdAgent.exe", "-regserver", "/nowow"}, ServerAction::Register, false, true, true, ""},
        {{"VdAgent.exe", "/LaunchBN", "/UnregServer", "/nowow"}, ServerAction::Unregister, true, true, true, ""},
        {{"C:\\Vandrel-Net\\VdAgent.exe", "/nowow"}, ServerAction::None, false, true, false, ""},
    };
    for (const Row& row : rows) {
        std::string trace;
        for (const std::string& a : row.args) trace += a.substr(0, 40) + " ";
        SCOPED_TRACE(trace);
        const StartupOptions options = ParseCommandLine(row.args);
        EXPECT_EQ(options.serverAction, row.server);
        EXPECT_EQ(options.launchDashboard, row.dash);
        EXPECT_EQ(options.splash, row.splash);
        EXPECT_EQ(options.wizard, row.wizard);
        EXPECT_EQ(options.eventName, row.event);
    }
}

TEST(OperatingSystemCode, MapsEverySystem) {
    struct Row { bool queried; unsigned platform, major, minor, code; };
    const Row rows[] = {
        {true, kPlatformWindows, 4, 0, 1},   {true, kPlatformWindows, 4, 10, 2},
        {true, kPlatformWindows, 4, 89, 2},  {true, kPlatformWindows, 4, 90, 5},
        {true, kPlatformNT, 4, 0, 3},        {true, kPlatformNT, 3, 51, 3},
        {true, kPlatformNT, 5, 0, 4},        {true, kPlatformNT, 5, 1, 6},
        {true, kPlatformNT, 5, 2, 6},        {true, kPlatformNT, 6, 1, 0},
        {true, 0, 3, 1, 0},                  {false, kPlatformNT, 5, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.platform << " " << row.major << "." << row.minor);
        EXPECT_EQ(OperatingSystemCode(row.queried, row.platform, row.major, row.minor), row.code);
    }
}

}  // namespace
}  // namespace vd::agent
