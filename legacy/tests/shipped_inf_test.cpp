// vdback.dll's own uninstall description, run through its export as the
// agent runs it: the previous agent's uninstall entry and program groups go,
// a current application's shortcut stays, and what is in use goes at the
// next start (NT family: the pending rename list; Windows 9x: WinInit.Ini).
#include <shlobj.h>
#include <shlwapi.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "interfaces/vdback.h"
#include "legacy/tests/legacy_fixture.h"
#include "support/testing/testkit.h"

namespace vd::legacy {
namespace {

using testing::Exists;
using testing::MakeFile;
using testing::MakeShortcut;

const char kOldUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Agent";
const char kDriver[] = "VdBackDriver.exe";
const char kAppDefaults[] = "Software\\Wine\\AppDefaults\\VdBackDriver.exe";

bool KeyExists(const char* key) {
    RegKey opened;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, opened.receive()) == ERROR_SUCCESS;
}

bool Contains(const std::vector<std::string>& paths, const std::string& path) {
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& listed) { return _stricmp(listed.c_str(), path.c_str()) == 0; });
}

std::string ShortPath(const std::string& path) {
    char shortPath[MAX_PATH] = "";
    GetShortPathNameA(path.c_str(), shortPath, sizeof(shortPath));
    return shortPath;
}

std::string ReadText(const std::string& path) {
    Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return std::string();
    char buffer[8192];
    DWORD read = 0;
    ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr);
    return std::string(buffer, read);
}

// A file of the old agent's groups held open the way a running program
// holds it: no sharing for deletion.
Handle HoldOpen(const std::string& path) {
    return Handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

// The previous agent's remains in a Programs folder, a current
// application's shortcut beside them, and the old agent's uninstall entry.
class ShippedUninstallTest : public ::testing::Test {
protected:
    void MakeRemains(const std::string& programs) {
        programs_ = programs;
        const std::string oldProgram = scratch_.Path("Old Agent\\agent.exe");
        MakeFile(oldProgram);
        MakeShortcut(Group("VandrelNet\\VandrelNet Agent\\VandrelNet Agent.lnk"), oldProgram);
        MakeFile(Group("VandrelNet\\VandrelNet Agent\\Help\\readme.txt"));
        MakeShortcut(Group("VandrelNet Agent\\VandrelNet Agent.lnk"), oldProgram);
        MakeFile(Group("VandrelNet Agent\\Uninstall.lnk"));
        MakeShortcut(Group("VandrelNet\\Agent Help.lnk"), oldProgram);  // target outside the suite
        MakeShortcut(Group("VandrelNet\\Agent Readme.lnk"), scratch_.Path("Old Agent\\gone.txt"));
        MakeFile(Group("VandrelNet\\notes.txt"));
        MakeShortcut(Group("VandrelNet\\Vandrel Palisade.lnk"), vd::testing::SuiteDir() + "\\VdAgent.exe");
        ASSERT_EQ(ERROR_SUCCESS, SHSetValueA(HKEY_LOCAL_MACHINE, (std::string(kOldUninstallKey) + "\\Parts").c_str(),
                                             "x", REG_SZ, "1", 2));
        ASSERT_EQ(ERROR_SUCCESS, SHSetValueA(HKEY_LOCAL_MACHINE, kOldUninstallKey, "DisplayName", REG_SZ,
                                             "VandrelNet Agent", 17));
    }
    void TearDown() override {
        held_.reset();
        SHDeleteKeyA(HKEY_LOCAL_MACHINE, kOldUninstallKey);
        if (!programs_.empty()) {
            vd::testing::RemoveTree(Group("VandrelNet"));
            vd::testing::RemoveTree(Group("VandrelNet Agent"));
        }
    }
    std::string Group(const char* relative) const { return programs_ + "\\" + relative; }

    void ExpectRemainsGoneButTheCurrentShortcut() {
        EXPECT_FALSE(KeyExists(kOldUninstallKey));
        EXPECT_FALSE(Exists(Group("VandrelNet\\VandrelNet Agent")));
        EXPECT_FALSE(Exists(Group("VandrelNet Agent\\VandrelNet Agent.lnk")));
        for (const char* name : {"Agent Help.lnk", "Agent Readme.lnk", "notes.txt"})
            EXPECT_FALSE(Exists(Group("VandrelNet\\") + name)) << name;
        EXPECT_TRUE(Exists(Group("VandrelNet\\Vandrel Palisade.lnk"))) << "a current application's shortcut";
        EXPECT_TRUE(Exists(scratch_.Path("Old Agent\\agent.exe"))) << "no program file is deleted";
    }

    testing::LegacyScratch scratch_;
    std::string programs_;
    Handle held_;
};

TEST_F(ShippedUninstallTest, NtFamilyRemovesTheRemainsAndLeavesTheFileInUseForTheNextStart) {
    MakeRemains(testing::SpecialFolder(CSIDL_COMMON_PROGRAMS));
    held_ = HoldOpen(Group("VandrelNet Agent\\Uninstall.lnk"));
    ASSERT_TRUE(held_);

    Library vdback(LoadLibraryA((vd::testing::SuiteDir() + "\\" + kLegacyLibraryName).c_str()));
    ASSERT_TRUE(vdback);
    const auto uninstall = reinterpret_cast<DHUninstallAgentFn>(
        reinterpret_cast<void*>(GetProcAddress(vdback.get(), kUninstallAgentExport)));
    ASSERT_NE(nullptr, uninstall);
    EXPECT_EQ(1, uninstall());

    ExpectRemainsGoneButTheCurrentShortcut();
    EXPECT_TRUE(Exists(Group("VandrelNet Agent\\Uninstall.lnk")));
    const std::vector<std::string> pending = testing::PendingDeletions();
    EXPECT_TRUE(Contains(pending, Group("VandrelNet Agent\\Uninstall.lnk")));
    EXPECT_TRUE(Contains(pending, Group("VandrelNet Agent"))) << "the folder goes after its file";

    // Wine carries out the pending renames on "wineboot -r"; Windows at a real restart.
    if (!vd::testing::RunningOnWine()) GTEST_SKIP() << "the next start of Windows is a real restart";
    held_.reset();
    DWORD exitCode = 1;
    ASSERT_TRUE(vd::testing::RunProcess("wineboot.exe -r", 60000, &exitCode));
    EXPECT_FALSE(Exists(Group("VandrelNet Agent")));
    EXPECT_TRUE(Exists(Group("VandrelNet\\Vandrel Palisade.lnk")));
}

// The Windows folder's WinInit.Ini (and the copy a restart leaves of it)
// set aside for a test and put back afterwards.
class WinInitSetAside {
public:
    WinInitSetAside() {
        char windows[MAX_PATH];
        GetWindowsDirectoryA(windows, sizeof(windows));
        path_ = std::string(windows) + "\\WinInit.Ini";
        restartCopy_ = std::string(windows) + "\\WinInit.bak";  // Wine's restart renames the file to this
        for (const std::string* file : {&path_, &restartCopy_})
            MoveFileExA(file->c_str(), (*file + ".vdtest").c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    ~WinInitSetAside() {
        for (const std::string* file : {&path_, &restartCopy_}) {
            DeleteFileA(file->c_str());
            MoveFileExA((*file + ".vdtest").c_str(), file->c_str(), 0);
        }
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string restartCopy_;
};

TEST_F(ShippedUninstallTest, Windows9xRemovesTheUsersRemainsAndListsTheFileInUseInWinInit) {
    WinInitSetAside winInit;
    ASSERT_EQ(ERROR_SUCCESS, SHSetValueA(HKEY_CURRENT_USER, kAppDefaults, "Version", REG_SZ, "win98", 6));
    MakeRemains(testing::SpecialFolder(CSIDL_PROGRAMS));
    const std::string inUse = Group("VandrelNet Agent\\Uninstall.lnk");
    held_ = HoldOpen(inUse);
    ASSERT_TRUE(held_);
    DWORD exitCode = 0;
    const bool ran = vd::testing::RunProcess("\"" + vd::testing::BinDir() + "\\" + kDriver + "\" \"" +
                                                 vd::testing::SuiteDir() + "\\" + kLegacyLibraryName + "\"",
                                             60000, &exitCode);
    SHDeleteKeyA(HKEY_CURRENT_USER, kAppDefaults);

    ASSERT_TRUE(ran);
    EXPECT_EQ(1u, exitCode);
    ExpectRemainsGoneButTheCurrentShortcut();
    EXPECT_EQ("\r\n[Rename]\r\nNUL=" + ShortPath(inUse) + "\r\n", ReadText(winInit.path()));

    // Wine carries out WinInit.Ini on "wineboot -r"; Windows 9x at its next start.
    if (!vd::testing::RunningOnWine()) GTEST_SKIP() << "WinInit.Ini is carried out at a real start of Windows 9x";
    held_.reset();
    ASSERT_TRUE(vd::testing::RunProcess("wineboot.exe -r", 60000, &exitCode));
    EXPECT_FALSE(Exists(inUse));
}

}  // namespace
}  // namespace vd::legacy
