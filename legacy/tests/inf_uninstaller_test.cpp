// The uninstall engine run on test descriptions (legacy_test_module.dll, ids
// 201 to 206) against a scratch tree under "<Program Files>\VdLegacyTest".
#include "legacy/inf_uninstaller.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "legacy/tests/legacy_fixture.h"
#include "legacy/tests/old_agent_stand_in.h"
#include "support/key_removal.h"
#include "support/result_log.h"
#include "support/testing/testkit.h"

namespace vd::legacy {
namespace {

using testing::Exists;
using testing::LegacyScratch;
using testing::MakeFile;

// Resource ids of the test descriptions. The bad-signature and bad-version ones must be refused
// when loaded, and the others must load.
constexpr WORD kOperationsInf = 201;
constexpr WORD kBadSignatureInf = 202;
constexpr WORD kBadVersionInf = 203;
constexpr WORD kServersInf = 204;
constexpr WORD kShutDownInf = 205;
constexpr WORD kLinkedTreeInf = 206;
const char kTestKey[] = "Software\\VdLegacyTest";
// Kept outside kTestKey so the tests can see whether a removal followed a registry link out of the
// tree.
const char kLinkTarget[] = "Software\\VdLegacyTestLinkTarget";
// Ends in a backslash, so an entry name is appended directly.
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Creates the key as needed. The data size counts the terminating NUL, as REG_SZ data includes it.
// A failed ASSERT here only leaves this helper; the test goes on with the failure recorded.
void SetString(const std::string& key, const char* name, const char* value) {
    ASSERT_EQ(ERROR_SUCCESS, SHSetValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, REG_SZ, value,
                                         static_cast<DWORD>(strlen(value) + 1)));
}

// Whether the key opens for reading is the existence check. RegKey closes the handle when it goes.
bool KeyExists(const std::string& key) {
    RegKey opened;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, opened.receive()) == ERROR_SUCCESS;
}

// With null type, data and size, the call only tells whether the value can be read.
bool ValueExists(const std::string& key, const char* name) {
    return SHGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

class InfUninstallerTest : public ::testing::Test {
protected:
    // The descriptions are resources in this module, so it is loaded before every test. Library
    // releases it when the fixture is destroyed.
    void SetUp() override {
        module_.reset(LoadLibraryA((vd::testing::BinDir() + "\\legacy_test_module.dll").c_str()));
        ASSERT_TRUE(module_);
    }
    // The scratch tree does not cover the registry, so registry state is cleared here, even after
    // a failed test. The test key is removed without following links, since the link test plants
    // one to kLinkTarget; the target is then deleted on its own.
    void TearDown() override {
        RemoveKeyTreeWithoutFollowing(HKEY_LOCAL_MACHINE, kTestKey);
        SHDeleteKeyA(HKEY_LOCAL_MACHINE, kLinkTarget);
        for (const char* name : {"VdLegacyTestOther", "VdLegacyTestOurs"})
            SHDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + name).c_str());
    }

    // Declared before module_, so the scratch tree exists before the module loads and is removed
    // only after the module is released.
    LegacyScratch scratch_;
    Library module_;
};

TEST_F(InfUninstallerTest, OperationsRemoveWhatTheDescriptionNamesAndNothingElse) {
    // Files that the operations description names, mixed with neighbours that must survive. Making
    // them also creates every folder on the way.
    const char* const made[] = {
        "Tree\\a.txt", "Tree\\sub\\b.txt", "Tree\\sub\\deeper\\c.txt", "Tree\\locked\\d.txt",
        "KeptNoMacro\\x.txt", "KeptRelative\\x.txt",
        "Files\\a.tmp", "Files\\b.TMP", "Files\\c.txt", "Files\\sub.tmp\\inner.tmp",
        "Group\\Old Agent.lnk", "Group\\Other.lnk", "Whole\\x.lnk", "Whole\\sub\\y.txt",
        "NineX\\x.txt",
    };
    for (const char* path : made) MakeFile(scratch_.Path(path));
    // A read-only file and a read-only folder inside the tree: the tree removal must still take
    // them.
    SetFileAttributesA(scratch_.Path("Tree\\sub\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(scratch_.Path("Tree\\locked").c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string values = std::string(kTestKey) + "\\Values";
    SetString(values, "Gone", "1");
    SetString(values, "Kept", "1");
    SetString(std::string(kTestKey) + "\\Tree\\Sub", "x", "1");
    SetString(kLinkTarget, "kept", "1");
    // A link inside the registry tree that is to be deleted. The removal must take the link itself
    // and leave the values at its target.
    vd::testing::PlantRegistryLink(std::string(kTestKey) + "\\Tree\\Sub\\Link", kLinkTarget);
    // Two uninstall entries with different values: the expected result is that one goes and the
    // other stays.
    SetString(std::string(kUninstallKey) + "VdLegacyTestOther", "DisplayName", "Agent Tools");
    SetString(std::string(kUninstallKey) + "VdLegacyTestOurs", "DisplayName", "Agent 3.1");
    SetString(std::string(kUninstallKey) + "VdLegacyTestOurs", "Publisher", "VandrelNet");

    // Relative lines would land here if they were acted on.
    char previous[MAX_PATH];
    // The working directory is moved to Program Files, where the scratch tree lives, and restored
    // afterwards so that later tests do not inherit it.
    GetCurrentDirectoryA(sizeof(previous), previous);
    SetCurrentDirectoryA(testing::SpecialFolder(CSIDL_PROGRAM_FILES).c_str());
    {
        // The block ends the uninstaller's life before the directory is restored and the checks
        // run, so anything done on destruction is complete by then.
        InfUninstaller uninstaller(module_.get(), kOperationsInf);
        ASSERT_TRUE(uninstaller.loaded());
        uninstaller.Run();
    }
    SetCurrentDirectoryA(previous);

    struct Row { const char* path; bool exists; };
    const Row rows[] = {
        {"Tree", false},                      // recursive, read-only file and folder included
        {"KeptNoMacro\\x.txt", true},         // its destination names no macro with a folder
        {"KeptRelative\\x.txt", true},        // relative line
        {"Files\\a.tmp", false}, {"Files\\b.TMP", false}, {"Files\\c.txt", true},
        {"Files\\sub.tmp\\inner.tmp", true},  // folders are not entered
        {"Group\\Old Agent.lnk", false}, {"Group\\Other.lnk", true},
        {"Whole", false},
        {"NineX\\x.txt", true},               // the other platform's section
    };
    for (const Row& row : rows) EXPECT_EQ(row.exists, Exists(scratch_.Path(row.path))) << row.path;
    EXPECT_FALSE(ValueExists(values, "Gone"));
    EXPECT_TRUE(ValueExists(values, "Kept"));
    EXPECT_FALSE(KeyExists(std::string(kTestKey) + "\\Tree"));
    EXPECT_TRUE(ValueExists(kLinkTarget, "kept")) << "a link planted in the tree led the removal to its target";
    EXPECT_TRUE(KeyExists(std::string(kUninstallKey) + "VdLegacyTestOther")) << "another product's entry";
    EXPECT_FALSE(KeyExists(std::string(kUninstallKey) + "VdLegacyTestOurs"));
    // A deletion left for the next start would mean a file was in use, so the last pending entry
    // must not come from this test's tree.
    EXPECT_TRUE(testing::PendingDeletions().empty() ||
                testing::PendingDeletions().back().find("VdLegacyTest") == std::string::npos)
        << "nothing was in use";
}

TEST_F(InfUninstallerTest, AProgramGroupGoesWholeUnlessItHoldsACurrentApplicationsShortcut) {
    // The group lives in the all-users programs folder, and RemoveProgramGroup is given only its
    // name.
    const std::string group = testing::SpecialFolder(CSIDL_COMMON_PROGRAMS) + "\\VdLegacyTestGroup";
    const std::string oldProgram = scratch_.Path("Old\\agent.exe");
    MakeFile(oldProgram);
    // The suite's program folder is the folder of the module that holds the description.
    const std::string currentProgram = vd::testing::BinDir() + "\\VdAgent.exe";
    struct Row { const char* what; bool withCurrentShortcut; bool groupRemains; };
    const Row rows[] = {{"old shortcuts only", false, false}, {"a current application's shortcut", true, true}};
    // Each row builds the group from scratch, and the loop ends by removing it so the next row
    // starts empty.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testing::MakeShortcut(group + "\\Old Agent.lnk", oldProgram);
        MakeFile(group + "\\readme.txt");
        if (row.withCurrentShortcut) testing::MakeShortcut(group + "\\Current.lnk", currentProgram);
        InfUninstaller uninstaller(module_.get(), kOperationsInf);
        uninstaller.RemoveProgramGroup("VdLegacyTestGroup");
        EXPECT_FALSE(Exists(group + "\\Old Agent.lnk"));
        EXPECT_FALSE(Exists(group + "\\readme.txt"));
        EXPECT_EQ(row.groupRemains, Exists(group));
        EXPECT_EQ(row.withCurrentShortcut, Exists(group + "\\Current.lnk"));
        // Only the group's files go; the program an old shortcut points at stays.
        EXPECT_TRUE(Exists(oldProgram));
        vd::testing::RemoveTree(group);
    }
}

TEST_F(InfUninstallerTest, DescriptionsOfAnotherFormatAreNotRun) {
    // Neither description may load. Run and RemoveProgramGroup on an unloaded uninstaller must
    // then do nothing, so the file made in each round survives.
    for (WORD id : {kBadSignatureInf, kBadVersionInf}) {
        SCOPED_TRACE(id);
        MakeFile(scratch_.Path("Tree\\a.txt"));
        InfUninstaller uninstaller(module_.get(), id);
        EXPECT_FALSE(uninstaller.loaded());
        uninstaller.Run();
        uninstaller.RemoveProgramGroup("VdLegacyTest");
        EXPECT_TRUE(Exists(scratch_.Path("Tree\\a.txt")));
    }
}

TEST_F(InfUninstallerTest, TheTemporaryCopyOfTheDescriptionIsDeleted) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    // Counts files matching vdd*.tmp in the temp folder. The do-while counts the first match from
    // FindFirstFileA and then each further one. The comparisons are made against the starting
    // count, so files left by other runs do not matter.
    const auto count = [&] {
        int n = 0;
        WIN32_FIND_DATAA found;
        FindHandle search(FindFirstFileA((std::string(temp) + "vdd*.tmp").c_str(), &found));
        if (search) do ++n; while (FindNextFileA(search.get(), &found));
        return n;
    };
    const int before = count();
    {
        InfUninstaller uninstaller(module_.get(), kShutDownInf);
        EXPECT_TRUE(uninstaller.loaded());
        // Loading the description adds exactly one temporary copy, and destroying the uninstaller
        // removes it.
        EXPECT_EQ(before + 1, count());
    }
    EXPECT_EQ(before, count());
}

void CopyRecordingServers(const std::string& folder) {
    MakeFile(folder + "\\readme.txt");
    ASSERT_TRUE(CopyFileA((vd::testing::BinDir() + "\\legacy_test_module.dll").c_str(),
                          (folder + "\\oldsrv.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((vd::testing::BinDir() + "\\VdRecorder.exe").c_str(),
                          (folder + "\\oldagent.exe").c_str(), FALSE));
}

TEST_F(InfUninstallerTest, OldServersAreUnregisteredAndAHungOneIsNotWaitedForLong) {
    // Only the maker's folder holds code the agent may run; the same servers
    // elsewhere are refused.
    // The maker's folder goes with the test when the test made it: left
    // behind, it would read as an installed suite to later tests.
    struct MakerFolder {
        // existed is read when the struct is made, before the test creates anything, so the
        // destructor removes the maker's folder only when this test created it.
        const std::string root = testing::SpecialFolder(CSIDL_PROGRAM_FILES) + "\\VandrelNet";
        const bool existed = GetFileAttributesA(root.c_str()) != INVALID_FILE_ATTRIBUTES;
        ~MakerFolder() {
            vd::testing::RemoveTree(root + "\\VdLegacyTest");
            if (!existed) RemoveDirectoryA(root.c_str());
        }
    } maker;
    const std::string ours = maker.root + "\\VdLegacyTest";
    vd::testing::RemoveTree(ours);
    // The same servers are copied into the maker's folder and into the scratch tree; only the
    // copies in the maker's folder may be called.
    const std::string servers = ours + "\\Servers", planted = scratch_.Path("Servers");
    CopyRecordingServers(servers);
    CopyRecordingServers(planted);
    ASSERT_TRUE(CopyFileA((vd::testing::BinDir() + "\\VdOldAgentStandIn.exe").c_str(),
                          (servers + "\\hung.exe").c_str(), FALSE));

    InfUninstaller::Options options;
    // With a 1.5 second wait, elapsed must be at least 1400 ms, which allows for tick granularity,
    // and well under 15 seconds.
    options.unregisterWaitMs = 1500;
    InfUninstaller uninstaller(module_.get(), kServersInf, options);
    ASSERT_TRUE(uninstaller.loaded());
    const DWORD start = GetTickCount();
    uninstaller.Run();
    const DWORD elapsed = GetTickCount() - start;

    // The library is unregistered inside a COM apartment, and the program is run with -unregserver
    // on its quoted path.
    EXPECT_EQ(std::vector<std::string>{"DllUnregisterServer in apartment"},
              testing::RecordedCalls(servers + "\\oldsrv.dll"));
    EXPECT_EQ(std::vector<std::string>{"\"" + servers + "\\oldagent.exe\" -unregserver"},
              testing::RecordedCalls(servers + "\\oldagent.exe"));
    for (const char* name : {"\\oldsrv.dll", "\\oldagent.exe"}) {
        EXPECT_TRUE(testing::RecordedCalls(planted + name).empty()) << name;
        EXPECT_TRUE(vd::testing::ResultLogContains(
            kAgentLogCategory, "Old server not unregistered: not a trusted program or library: " + planted + name));
    }
    // The hung server is found by its window. It must still be running, and it is then told to
    // quit and waited for so it does not outlive the test.
    HWND hung = FindWindowA(testing::kOldAgentWindow, testing::kOldAgentWindow);
    EXPECT_NE(nullptr, hung) << "the hung server still runs";
    EXPECT_GE(elapsed, 1400u);
    EXPECT_LT(elapsed, 15000u);
    if (hung) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hung, &pid);
        Handle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
        PostMessageA(hung, testing::kOldAgentQuitMessage, 0, 0);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.get(), 10000));
    }
}

TEST_F(InfUninstallerTest, ShutDownClosesTheOldAgentsWindowFirst) {
    Handle agent = vd::testing::StartProcess("\"" + vd::testing::BinDir() + "\\VdOldAgentStandIn.exe\"");
    ASSERT_TRUE(agent);
    ASSERT_NE(nullptr, vd::testing::WaitForWindow(testing::kOldAgentWindow, testing::kOldAgentWindow, 10000));
    InfUninstaller uninstaller(module_.get(), kShutDownInf);
    ASSERT_TRUE(uninstaller.loaded());
    uninstaller.Run();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(agent.get(), 0)) << "Run waits for the old agent to end";
}


// Run by reparse_point_test.sh, which makes the tree with a folder link in it.
TEST(LinkedTree, AFolderLinkIsRemovedWithoutEnteringIt) {
    // The tree comes from the environment; without it the test is skipped instead of failing.
    const char* tree = getenv("VD_LEGACY_LINKED_TREE");
    if (!tree || !*tree) GTEST_SKIP() << "needs the folder link that reparse_point_test.sh makes";
    const std::string root = tree;
    Library module(LoadLibraryA((vd::testing::BinDir() + "\\legacy_test_module.dll").c_str()));
    ASSERT_TRUE(module);
    // Checks the setup: the link must really be a reparse point, or the test would prove nothing.
    ASSERT_NE(0u, GetFileAttributesA((root + "\\Tree\\link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    InfUninstaller uninstaller(module.get(), kLinkedTreeInf);
    ASSERT_TRUE(uninstaller.loaded());
    uninstaller.Run();
    EXPECT_TRUE(Exists(root + "\\Outside\\precious.txt")) << "the link's target is somebody else's";
    EXPECT_FALSE(Exists(root + "\\Tree\\own.txt"));
    // Wine reports the host's link as a reparse point but cannot remove it
    // as a folder; on Windows the junction goes, and the tree with it.
    EXPECT_EQ(vd::testing::OnWineElse(true, false), Exists(root + "\\Tree\\link"));
    EXPECT_EQ(vd::testing::OnWineElse(true, false), Exists(root + "\\Tree"));
}

}  // namespace
}  // namespace vd::legacy
