#include <gtest/gtest.h>

#include <shlwapi.h>

#include "app_state.h"
#include "custom_fixture.h"
#include "support/testing/testkit.h"

namespace vd::agent {
namespace {

using testing::CustomizationTest;

// Adds removal of the anti-spam program's install key and program path to the customization
// fixture's cleanup.
class AppStateTest : public CustomizationTest {
protected:
    void TearDown() override {
        SHDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VandrelNet");
        const std::string program = Scratch("") + "\\Mailbane.exe";
        DeleteFileA(program.c_str());
        // A row may leave either a file or a folder at that path, so both removals run.
        RemoveDirectoryA(program.c_str());
        CustomizationTest::TearDown();
    }
};

TEST_F(AppStateTest, StateComesFromTheRegistryOrTheAntiSpamProgram) {
    const std::string folder = Scratch("");
    struct Row { const char* what; AppIndex app; int kind; DWORD value; int program; int expected; };
    // kind: 0 none, 1 protected REG_DWORD, 2 protected string; program: 0 none, 1 file, 2 folder
    const Row rows[] = {
        {"enabled", kAppKdr, 1, 1, 0, kAppStateEnabled},
        {"disabled", kAppTwl, 1, 0, 0, kAppStateDisabled},
        {"other number", kAppJyn, 1, 5, 0, kAppStateUnknown},
        {"string", kAppKdr, 2, 1, 0, kAppStateUnknown},
        {"missing", kAppKdr, 0, 0, 1, kAppStateUnknown},
        {"anti-spam program present", kAppGxe, 0, 0, 1, kAppStatePresent},
        {"anti-spam program is a folder", kAppGxe, 0, 0, 2, kAppStateUnknown},
        {"anti-spam state wins", kAppGxe, 1, 0, 1, kAppStateDisabled},
    };
    // Each row starts with an empty suite tree and no program path, then writes only what its kind
    // and program columns ask for.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        vd::testing::DeleteSuiteTree();
        const std::string program = folder + "\\Mailbane.exe";
        DeleteFileA(program.c_str());
        RemoveDirectoryA(program.c_str());
        const std::string sub = std::string("Apps\\") + kAppIds[row.app];
        if (row.kind == 1) WriteNumber(sub.c_str(), "State", row.value);
        if (row.kind == 2) WriteString(sub.c_str(), "State", "1");
        // The install folder is written in every row, so in rows with no stored state only the
        // program path decides; the size includes the terminating null.
        SHSetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VandrelNet\\Mailbane", "Install Dir", REG_SZ, folder.c_str(),
                    static_cast<DWORD>(folder.size() + 1));
        if (row.program == 1) Scratch("Mailbane.exe", "MZ");
        if (row.program == 2) CreateDirectoryA(program.c_str(), nullptr);
        // A protected REG_DWORD of 1 or 0 decides the state. Any other number, or a string, gives
        // unknown. For kAppGxe, a program file gives present, but not a folder, and a stored state
        // wins over the file.
        EXPECT_EQ(ApplicationState(row.app), row.expected);
    }
}

TEST_F(AppStateTest, HiddenTabsNeedAStateAndOemFlagsComeFromTheFile) {
    UseIniFile();
    WriteIni("ShowTabs", "TWL", kIniTypeString, false, "0");
    WriteIni("ShowTabs", "JYN", kIniTypeString, false, "0");
    WriteIni("Oem", "ShowStoreLink", kIniTypeString, false, "0");
    // Without a state, JYN's switched-off tab would hide its entry; a disabled state still keeps
    // it.
    WriteNumber("Apps\\JYN", "State", 0);  // disabled still counts as there
    // The scratch folder has no vdback.dll, so only the INI and the registry decide.
    const AgentFlags flags = ComputeAgentFlags(Scratch("").c_str());  // no vdback.dll there
    EXPECT_TRUE(flags.appEntry[kAppKdr]);
    EXPECT_FALSE(flags.appEntry[kAppTwl]);
    EXPECT_TRUE(flags.appEntry[kAppJyn]);
    EXPECT_TRUE(flags.appEntry[kAppGxe]);
    // ShowStoreLink "0" turns that flag off; the OEM flags that are not written stay on.
    EXPECT_FALSE(flags.showStoreLink);
    EXPECT_TRUE(flags.showCustSupport);
    EXPECT_TRUE(flags.showMyAccountInfo);
}

TEST_F(AppStateTest, LegacyLibraryTellsOfOlderInstallations) {
    UseIniFile();
    for (const char* app : {"KDR", "TWL", "JYN", "GXE"}) WriteIni("ShowTabs", app, kIniTypeString, false, "0");
    const std::string dir = Scratch("");
    const std::string library = dir + "\\vdback.dll";
    ASSERT_TRUE(CopyFileA((vd::testing::BinDir() + "\\VdBackStandIn.dll").c_str(), library.c_str(), FALSE));
    const AgentFlags flags = ComputeAgentFlags(dir.c_str());  // the stand-in knows kinds 1 and 2
    // The library is deleted before the expectations, so a failing check cannot leave it behind.
    DeleteFileA(library.c_str());
    EXPECT_TRUE(flags.appEntry[kAppKdr]);
    EXPECT_TRUE(flags.appEntry[kAppTwl]);
    EXPECT_FALSE(flags.appEntry[kAppJyn]);
    EXPECT_FALSE(flags.appEntry[kAppGxe]);
}

// The library costs a load before the tray icon: only an application with
// its tab switched off and an unknown state needs it.
TEST_F(AppStateTest, LegacyLibraryIsLoadedOnlyForAnUnknownApplicationWithoutTab) {
    struct Row { const char* name; const char* tabOff; bool stateKnown; bool loaded; };
    const Row rows[] = {
        {"every tab on", nullptr, false, false},
        {"tab off, state known", "TWL", true, false},
        {"tab off, state unknown", "TWL", false, true},
    };
    const std::string dir = Scratch("");
    const std::string library = dir + "\\vdback.dll", loads = library + ".loads";
    ASSERT_TRUE(CopyFileA((vd::testing::BinDir() + "\\VdBackStandIn.dll").c_str(), library.c_str(), FALSE));
    // The test treats a "vdback.dll.loads" file beside the library as the sign that the library
    // was loaded.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseIniFile();
        if (row.tabOff) WriteIni("ShowTabs", row.tabOff, kIniTypeString, false, "0");
        if (row.stateKnown) WriteNumber("Apps\\TWL", "State", 1);
        // Removed before each row so a load in an earlier row cannot count.
        DeleteFileA(loads.c_str());
        const AgentFlags flags = ComputeAgentFlags(dir.c_str());
        EXPECT_EQ(GetFileAttributesA(loads.c_str()) != INVALID_FILE_ATTRIBUTES, row.loaded);
        EXPECT_TRUE(flags.appEntry[kAppTwl]);  // known, or known to the library
        // Clears the row's registry values, including the content file name, which UseIniFile
        // writes again at the next row's start.
        vd::testing::DeleteSuiteTree();
    }
    DeleteFileA(loads.c_str());
    DeleteFileA(library.c_str());
}

TEST_F(AppStateTest, EditionFlagIsBitZeroOfAProtectedNumber) {
    struct Row { DWORD type; DWORD value; bool expected; };
    // Example: 3 has bit zero set and gives true, 2 does not; a REG_BINARY value gives false even
    // with bit zero set.
    const Row rows[] = {{REG_DWORD, 1, true}, {REG_DWORD, 2, false}, {REG_DWORD, 3, true}, {REG_BINARY, 1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // Every row writes the same value name, replacing the previous row's value.
        ASSERT_EQ(WriteSetting(HKEY_LOCAL_MACHINE, "SOFTWARE\\VandrelNet\\Tarnix Online", "ProductType", row.type,
                               &row.value, sizeof(row.value), SETTING_PROTECTED), ERROR_SUCCESS);
        EXPECT_EQ(AntivirusEditionFlag(), row.expected);
    }
}

}  // namespace
}  // namespace vd::agent
