// Launch lines checked against this machine's files: programs and DLLs in a
// folder under Program Files, and the system's DLL runner.
#include <gtest/gtest.h>

#include <windows.h>

#include "launch_probe.h"
#include "support/testing/testkit.h"
#include "trusted_folder.h"

namespace vd::agent::splash {
namespace {

using vd::agent::testing::TrustedFolder;

class LaunchLineOnThisMachine : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.CopyFromBuild("VdRecorder.exe");
        folder_.CopyFromBuild("SplashEntryTest.dll");
        char temp[MAX_PATH];
        GetTempPathA(sizeof(temp), temp);
        untrusted_ = std::string(temp) + "VdRecorder.exe";
        CopyFileA((vd::testing::BinDir() + "\\VdRecorder.exe").c_str(), untrusted_.c_str(), FALSE);
    }
    void TearDown() override { DeleteFileA(untrusted_.c_str()); }

    TrustedFolder folder_{"VdSplashLineTest"};
    std::string untrusted_;
};

TEST_F(LaunchLineOnThisMachine, TrustedProgramsAndExportsOnly) {
    SystemLaunchProbe probe;
    const std::string runner = probe.DllRunner();
    ASSERT_FALSE(runner.empty());
    const std::string recorder = folder_.File("VdRecorder.exe");
    const std::string dll = folder_.File("SplashEntryTest.dll");
    const std::string shortDll = folder_.ShortFile("SplashEntryTest.dll");
    struct Row {
        std::string line;
        std::string result;  // empty: refused
    };
    const Row rows[] = {
        {"\"" + recorder + "\" /x", "\"" + recorder + "\" /x"},
        {folder_.ShortFile("VdRecorder.exe") + " /x", folder_.ShortFile("VdRecorder.exe") + " /x"},
        {untrusted_ + " /x", ""},                                   // outside the trusted folders
        {"\"" + folder_.File("Missing.exe") + "\" /x", ""},
        {"\"" + dll + "\" ShowTestSplash", runner + " \"" + dll + "\",ShowTestSplash"},
        {"\"" + dll + "\",ShowTestSplash", runner + " \"" + dll + "\",ShowTestSplash"},
        {shortDll + " ShowTestSplash", runner + " " + shortDll + ",ShowTestSplash"},
        {shortDll + " showtestsplash", ""},                         // export names keep their case
        {shortDll + " NoSuchEntry", ""},
        {runner + " " + shortDll + ",ShowTestSplash", runner + " " + shortDll + ",ShowTestSplash"},
        {runner + " " + shortDll + ",NoSuchEntry", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        std::string line = row.line;
        EXPECT_EQ(NormalizeLaunchLine(line, kLaunchLineCapacity, probe), !row.result.empty());
        if (!row.result.empty()) {
            EXPECT_EQ(line, row.result);
        }
    }
    // Looking at the exports never ran the DLL's own code.
    EXPECT_EQ(GetFileAttributesA((dll + ".attach").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(LaunchLineOnThisMachine, AcceptedLinesRunAndRefusedOnesDoNot) {
    EXPECT_FALSE(RunLaunchLine(untrusted_ + " /refused"));
    ASSERT_TRUE(RunLaunchLine("\"" + folder_.File("VdRecorder.exe") + "\" /run"));
    ASSERT_TRUE(vd::testing::WaitFor([&] { return !folder_.Calls("VdRecorder.exe").empty(); }, 10000));
    EXPECT_EQ(folder_.Calls("VdRecorder.exe"),
              std::vector<std::string>{"\"" + folder_.File("VdRecorder.exe") + "\" /run"});
    EXPECT_EQ(GetFileAttributesA((untrusted_ + ".calls").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace vd::agent::splash
