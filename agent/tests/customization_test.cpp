/*
 * Tests which application's customization the agent reads and how the readers fall back.
 * ChooseCustomizationSource picks the application with the highest CustomVersion when every
 * application has values with the same CustomID; otherwise it returns "hub". ReadCustomNumber,
 * ReadCustomString and ReadCustomFile read from that source, with defaults. ReadIniFlag reads the
 * INI content file, and SettleIsdusend removes or sets an update value depending on whether there
 * is a source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "customization/customization.h"
#include "app_state.h"
#include "custom_fixture.h"
#include "support/settings.h"

namespace vd::agent {
namespace {

using testing::CustomizationTest;

TEST_F(CustomizationTest, ChoosesTheSourceFromTheApplications) {
    // A version of 0 creates the application key with no Custom values.
    struct App { const char* id; DWORD version; const char* customId; };  // version 0: no values
    struct Row { const char* what; std::vector<App> apps; const char* expected; };
    // The second row shows that "Partner" and "partner" count as the same id; on equal versions,
    // the application written first wins.
    const Row rows[] = {
        {"no applications", {}, "hub"},
        {"higher version wins", {{"KDR", 3, "Partner"}, {"TWL", 5, "partner"}}, "TWL"},
        {"equal versions keep the first", {{"GXE", 5, "Partner"}, {"KDR", 5, "Partner"}}, "GXE"},
        {"one without values", {{"KDR", 3, "Partner"}, {"TWL", 0, nullptr}}, "hub"},
        {"different ids", {{"KDR", 3, "Partner"}, {"TWL", 5, "Other"}}, "hub"},
        {"a single application", {{"JYN", 1, "Partner"}}, "JYN"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row starts from an empty suite tree.
        vd::testing::DeleteSuiteTree();
        for (const App& app : row.apps) {
            if (app.version) SetAppCustom(app.id, app.version, app.customId);
            else CreateAppKey(app.id);
        }
        // Eight bytes hold any expected answer ("hub" or a three-letter id) and its null.
        char source[8];
        ChooseCustomizationSource(source, sizeof(source));
        EXPECT_STREQ(source, row.expected);
    }
}

TEST_F(CustomizationTest, ReadersUseTheChosenSourceOrTheDefault) {
    // TWL's version 5 beats KDR's 3, so TWL is the source for every read below.
    SetAppCustom("KDR", 3, "Partner");
    SetAppCustom("TWL", 5, "Partner");
    WriteNumber("Apps\\TWL\\Custom", "HideDash", 1);
    // The Agent-level HideDash of 7 is not read, because the source has its own value.
    WriteNumber("Custom", "HideDash", 7);
    WriteString("Apps\\TWL\\Custom", "Tooltip", "");
    // Only the source's values count, so KDR's SplashPath falls back to the default.
    WriteString("Apps\\KDR\\Custom", "SplashPath", "ignored");
    WriteString("Apps\\TWL\\Custom", "ShowWelcome", "text, not a number");
    EXPECT_EQ(ReadCustomNumber("HideDash", 0), 1u);
    EXPECT_EQ(ReadCustomNumber("ShowWelcome", 9), 9u);  // another type counts as missing
    char text[MAX_PATH];
    ReadCustomString("Tooltip", text, sizeof(text), "Product");
    EXPECT_STREQ(text, "");  // present but empty stays empty
    ReadCustomString("SplashPath", text, sizeof(text), "none");
    EXPECT_STREQ(text, "none");
    ReadCustomString("Missing", text, 4, "Product");
    EXPECT_STREQ(text, "Pro");  // the default cut to the buffer
}

TEST_F(CustomizationTest, FilePathsFallBackToTheAgentCustomization) {
    const std::string existing = Scratch("main.adf", "<x/>");
    // agent: the Agent key's own value, null when not written at all.
    struct Row { const char* what; std::string source; const char* agent; std::string expected; };
    const Row rows[] = {
        {"existing file of the source", existing, "agent.adf", existing},
        {"missing file: agent value as it stands", Scratch("") + "\\absent.adf", "agent.adf", "agent.adf"},
        {"agent value present but empty stays empty", "", "", ""},
        {"nothing anywhere: the default", "", nullptr, "C:\\Suite\\vdbastn.adf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        vd::testing::DeleteSuiteTree();
        SetAppCustom("KDR", 1, "Partner");
        if (!row.source.empty()) WriteString("Apps\\KDR\\Custom", "AdfPath", row.source.c_str());
        if (row.agent) WriteString("Custom", "AdfPath", row.agent);
        char path[MAX_PATH];
        // An existing file at the source's path wins. A missing one falls back to the Custom key's
        // value, unchecked. An empty value there is kept. With nothing at all, the result is the
        // default.
        ReadCustomFile("AdfPath", path, sizeof(path), "C:\\Suite\\vdbastn.adf");
        EXPECT_EQ(path, row.expected);
    }
}

TEST_F(CustomizationTest, StringsLongerThanTheReadTakeTheDefault) {
    SetAppCustom("KDR", 1, "Partner");
    struct Row { size_t length; std::string expected; };
    // A 259-character string plus its null fits a 260-byte read and 260 does not; longer strings
    // take the default rather than being cut, even though the caller's buffer holds 1024.
    const Row rows[] = {{259, std::string(259, 't')}, {260, "Product"}, {400, "Product"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        WriteString("Apps\\KDR\\Custom", "Tooltip", std::string(row.length, 't').c_str());
        char text[1024];
        ReadCustomString("Tooltip", text, sizeof(text), "Product");
        EXPECT_EQ(text, row.expected);
    }
}

TEST_F(CustomizationTest, IniFlagsAreOnOnlyAsTheStringOne) {
    UseIniFile();
    WriteIni("Oem", "Plain1", kIniTypeString, false, "1");
    WriteIni("Oem", "Plain0", kIniTypeString, false, "0");
    WriteIni("Oem", "Protected1", kIniTypeString, true, "1");
    WriteIni("Oem", "ProtectedNumber", kIniTypeNumber, true, "1");
    WriteIni("Oem", "Number", kIniTypeNumber, false, "1");
    // Written with no "_Bare" header.
    WritePrivateProfileStringA("Oem", "Bare", "1", IniPath().c_str());
    struct Row { const char* key; int defaultValue; int expected; };
    // Only the string "1", protected or plain, or bare with no header, reads as on. Numbers read
    // as off, even when they are 1, and absent keys give the default.
    const Row rows[] = {
        {"Plain1", 0, 1}, {"Plain0", 1, 0}, {"Protected1", 0, 1}, {"ProtectedNumber", 1, 0},
        {"Number", 1, 0}, {"Bare", 0, 1}, {"Absent", 1, 1}, {"Absent", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(ReadIniFlag("Oem", row.key, row.defaultValue), row.expected);
    }
    char link[64];
    // A return of 0 means the read succeeded.
    EXPECT_EQ(ReadIniString("Oem", "Plain1", link, sizeof(link)), 0u);
    EXPECT_STREQ(link, "1");

    // Once the suite tree is deleted, no content file is named, so the flag takes its default.
    vd::testing::DeleteSuiteTree();  // no file named: "oemcfg.ini" beside the test is not there either
    EXPECT_EQ(ReadIniFlag("Oem", "Plain0", 1), 1);
}

TEST_F(CustomizationTest, IsdusendFollowsTheSource) {
    const DWORD one = 1;
    WriteAgentProtected("Update", "isdusend", REG_DWORD, &one, sizeof(one));
    // With no customization source, the value is removed, as the failed read below checks.
    SettleIsdusend();  // uncustomized: removed
    DWORD value = 5;
    EXPECT_NE(ReadAgentProtectedDword("Update", "isdusend", &value), ERROR_SUCCESS);

    // Once an application has customization, the value exists and reads 0.
    SetAppCustom("KDR", 1, "Partner");
    SettleIsdusend();
    ASSERT_EQ(ReadAgentProtectedDword("Update", "isdusend", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 0u);
}

}  // namespace
}  // namespace vd::agent
