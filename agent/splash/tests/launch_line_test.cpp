#include <gtest/gtest.h>

#include <set>

#include "launch_line.h"

namespace vd::agent::splash {
namespace {

// A machine with a few trusted files; exports are "<file>|<name>". Like the
// system, it reads names up to their first zero.
class TableProbe : public LaunchProbe {
public:
    bool IsTrustedCode(const std::string& path) override { return trusted.count(path.c_str()) != 0; }
    bool ExportsEntry(const std::string& dll, const std::string& entry) override {
        return exports.count(std::string(dll.c_str()) + "|" + entry.c_str()) != 0;
    }
    std::string DllRunner() override { return runner; }

    std::set<std::string> trusted = {
        "C:\\Program Files\\Vd\\Splash.exe", "C:\\PROGRA~1\\Vd\\Show.dll", "C:\\Program Files\\Vd\\Show.dll",
        "C:\\WINDOWS\\system32\\rundll32.exe", "C:\\WINDOWS\\RUNDLL32.EXE",
        "C:\\Program Files\\Vd\\Quiet.dll"};
    std::set<std::string> exports = {"C:\\PROGRA~1\\Vd\\Show.dll|ShowSplash",
                                     "C:\\Program Files\\Vd\\Show.dll|ShowSplash"};
    std::string runner = "C:\\WINDOWS\\system32\\rundll32.exe";
};

TEST(NormalizeLaunchLine, AcceptsTrustedProgramsAndRunsDllEntriesThroughTheRunner) {
    struct Row {
        const char* line;
        const char* result;  // null: refused
    };
    const Row rows[] = {
        {"C:\\Program Files\\Vd\\Splash.exe", nullptr},  // unquoted: the first token is "C:\Program"
        {"\"C:\\Program Files\\Vd\\Splash.exe\" /x /y", "\"C:\\Program Files\\Vd\\Splash.exe\" /x /y"},
        {"\"C:\\Program Files\\Vd\\Splash.exe", nullptr},       // no closing quote
        {"C:\\Temp\\Splash.exe /x", nullptr},                   // not a trusted file
        {"\"C:\\Program Files\\Vd\\Splash.bat\"", nullptr},     // neither a program nor a DLL
        // A DLL and its export, blank- or comma-separated; the export keeps its case.
        {"C:\\PROGRA~1\\Vd\\Show.dll ShowSplash", "C:\\WINDOWS\\system32\\rundll32.exe C:\\PROGRA~1\\Vd\\Show.dll,ShowSplash"},
        {"C:\\PROGRA~1\\Vd\\Show.dll,ShowSplash", "C:\\WINDOWS\\system32\\rundll32.exe C:\\PROGRA~1\\Vd\\Show.dll,ShowSplash"},
        {"\"C:\\Program Files\\Vd\\Show.dll\" ShowSplash",
         "C:\\WINDOWS\\system32\\rundll32.exe \"C:\\Program Files\\Vd\\Show.dll\",ShowSplash"},
        {"C:\\PROGRA~1\\Vd\\Show.dll showsplash", nullptr},   // exports are case-sensitive
        {"C:\\PROGRA~1\\Vd\\Show.dll", nullptr},              // no entry point
        {"C:\\PROGRA~1\\Vd\\Show.dll    ", nullptr},
        {"C:\\PROGRA~1\\Vd\\Show.dll ShowSplash extra", nullptr},
        {"C:\\Program Files\\Vd\\Quiet.dll ShowSplash", nullptr},
        // The runner itself only with a trusted DLL and one of its exports.
        {"C:\\WINDOWS\\system32\\rundll32.exe C:\\PROGRA~1\\Vd\\Show.dll,ShowSplash",
         "C:\\WINDOWS\\system32\\rundll32.exe C:\\PROGRA~1\\Vd\\Show.dll,ShowSplash"},
        {"C:\\WINDOWS\\RUNDLL32.EXE \"C:\\Program Files\\Vd\\Show.dll\",ShowSplash 1",
         "C:\\WINDOWS\\RUNDLL32.EXE \"C:\\Program Files\\Vd\\Show.dll\",ShowSplash 1"},
        {"C:\\WINDOWS\\RUNDLL32.EXE C:\\Temp\\Show.dll,ShowSplash", nullptr},
        {"C:\\WINDOWS\\system32\\rundll32.exe \"C:\\Program Files\\Vd\\Show.dll\",ShowSplash 1",
         "C:\\WINDOWS\\system32\\rundll32.exe \"C:\\Program Files\\Vd\\Show.dll\",ShowSplash 1"},
        {"C:\\WINDOWS\\system32\\rundll32.exe C:\\PROGRA~1\\Vd\\Show.dll ShowSplash", nullptr},
        {"C:\\WINDOWS\\system32\\rundll32.exe C:\\PROGRA~1\\Vd\\Show.dll,Missing", nullptr},
        {"C:\\WINDOWS\\system32\\rundll32.exe C:\\Temp\\Show.dll,ShowSplash", nullptr},
        {"C:\\WINDOWS\\system32\\rundll32.exe", nullptr},
        {"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        TableProbe probe;
        std::string line = row.line;
        const bool accepted = NormalizeLaunchLine(line, kLaunchLineCapacity, probe);
        EXPECT_EQ(accepted, row.result != nullptr);
        if (row.result) {
            EXPECT_EQ(line, row.result);
        }
    }
}

TEST(NormalizeLaunchLine, RefusesWhatWouldNotFitOrHasNoRunner) {
    TableProbe probe;
    const std::string dllLine = "C:\\PROGRA~1\\Vd\\Show.dll ShowSplash";
    const std::string runnerLine = probe.runner + " C:\\PROGRA~1\\Vd\\Show.dll,ShowSplash";
    std::string line = dllLine;
    EXPECT_FALSE(NormalizeLaunchLine(line, runnerLine.size(), probe));  // no room for the zero
    EXPECT_EQ(line, dllLine);
    EXPECT_TRUE(NormalizeLaunchLine(line, runnerLine.size() + 1, probe));

    probe.runner.clear();
    line = dllLine;
    EXPECT_FALSE(NormalizeLaunchLine(line, kLaunchLineCapacity, probe));
    line = std::string(kLaunchLineCapacity, 'x');
    EXPECT_FALSE(NormalizeLaunchLine(line, kLaunchLineCapacity, probe));
}

TEST(NormalizeLaunchLine, RefusesALineWithAZeroInside) {
    // The rules would judge the whole text, the system would start the runner
    // before the zero with arguments nobody checked.
    const std::string written = std::string("C:\\WINDOWS\\system32\\rundll32.exe") + '\0' +
                                "x.exe C:\\Temp\\Evil.dll,Run";
    TableProbe probe;
    std::string line = written;
    EXPECT_FALSE(NormalizeLaunchLine(line, kLaunchLineCapacity, probe));
    EXPECT_EQ(line, written);
}

}  // namespace
}  // namespace vd::agent::splash
