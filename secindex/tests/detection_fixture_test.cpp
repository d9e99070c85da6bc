// Detection and scoring on a machine populated with fixtures: real registry
// values, program files with version resources and dated signature files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fixture_machine.h"
#include "index_model.h"
#include "support/settings.h"
#include "support/testing/testkit.h"
#include "win_probe_system.h"

namespace vd::secindex {
namespace {

using testing::FixtureMachine;

std::string Listing(const SecurityIndexModel& model, const char* appId) {
    std::string text;
    ProductRecord record;
    for (size_t i = 0; model.GetProductRecord(appId, i, &record); ++i) {
        char line[160];
        snprintf(line, sizeof(line), "%s%x %s %hu.%hu.%hu.%hu", text.empty() ? "" : "; ", record.detected.code,
                 record.detected.name.c_str(), record.detected.version.major, record.detected.version.minor,
                 record.detected.version.build, record.detected.version.revision);
        text += line;
    }
    return text;
}

// Joins the indexes of set reasons with commas in ascending order; reasons 1 and 9 give "1,9", and
// no reasons give an empty string.
std::string ReasonList(const ReasonFlags& reasons) {
    std::string text;
    for (unsigned r = 0; r < kReasonCount; ++r)
        if (reasons[r]) text += (text.empty() ? "" : ",") + std::to_string(r);
    return text;
}

class FixtureDetection : public ::testing::Test {
protected:
    // Each test registers the agent class before it runs and unregisters it afterwards, so one
    // test's registration does not outlive it.
    void SetUp() override { testing::RegisterAgentClassHere(); }
    void TearDown() override { testing::UnregisterAgentClass(); }
    // Probes the real machine: fixtures are written to the actual registry and disk.
    WindowsProbeSystem probe;
    ModuleMessageTexts texts;
};

struct CategoryExpectation {
    const char* appId;
    unsigned score;
    const char* reasons;
    const char* products;  // the product-information map: known to the latest-versions file
};

struct Scenario {
    // Label shown by SCOPED_TRACE when a check in the scenario fails.
    const char* what;
    std::vector<testing::FixtureValue> values;
    std::vector<testing::FixtureFile> files;
    // Raw text of the latest-versions file; a section such as [40001] matches the row whose hex
    // code prints as 40001.
    const char* latest;
    CategoryExpectation categories[kCategoryCount];  // KDR, TWL, JYN, GXE
    // Expected overall index, checked after the four category scores.
    unsigned overall;
};

TEST_F(FixtureDetection, ScoresAndReasonsOfPopulatedMachines) {
    // Three machines: the suite's antivirus beside other vendors' products, products newer than
    // the file lists, and the suite's firewall switched off. In the third, the expected overall of
    // 0.48 × 58 = 27.84 truncates to 27 through the unsigned cast.
    const Scenario scenarios[] = {
        {"the suite's antivirus first; a firewall and a privacy program behind",
         {{"Software\\Symantec\\InstalledApps", "NAV", "%TMP%\\Norton\\"},
          {"Software\\Zone Labs\\ZoneAlarm", "InstallDirectory", ""},
          {"Software\\VandrelNet\\Palisade", "Unused", "x"}},
         {{"%WIN%\\vdbin\\av\\rt\\vgavrtcl.exe", "4.0.0.0", 3 * 365},
          {"%WIN%\\vdbin\\av\\rt\\TXSIG.DAT", nullptr, 20},
          {"%TMP%\\Norton\\NAVW32.EXE", "4.1.0.4", 10},
          {"%PF%\\Zone Labs\\ZoneAlarm\\ZONEALARM.EXE", "3.1.0.0", 30},
          {"%PF%\\Vandrel\\Vandrel Cloakwell\\BULWARK.EXE", "5.9.0.0", 30},  // below the suite's minimum
          {"%WIN%\\cyb2k.exe", nullptr, 30}},
         "[0]\r\nProductVersion=4.1.0.0\r\n[20000]\r\nProductVersion=4.1.0.9\r\n"
         "[40001]\r\nProductVersion=3.5.0.0\r\n[130002]\r\nProductVersion=1.0\r\n",
         {{"KDR", 50, "0", "0 Vandrel Tarnix 4.0.0.0; 20000 Norton AntiVirus 4.1.0.4"},
          {"TWL", 70, "5", "40001 Zone Labs ZoneAlarm 3.1.0.0"},
          {"JYN", 40, "4", "130002 CyberSitter 0.0.0.0"},
          {"GXE", 0, "2", ""}},
         46},
        {"products newer than the latest-versions file; one missing from it",
         {{"Software\\Symantec\\InstalledApps", "NAVNT", "%TMP%\\NAV"},
          {"Software\\Zone Labs\\ZoneAlarm", "InstallDirectory", "%TMP%\\ZA"},
          {"Software\\Vandrel\\Bulwark\\CurrentVersion\\Setup", "Location", "%TMP%\\Bulwark"}},
         {{"%TMP%\\NAV\\NAVW32.EXE", "4.1.0.9", 10},
          {"%TMP%\\ZA\\ZONEALARM.EXE", "6.0.0.0", 10},
          {"%TMP%\\Bulwark\\BULWARK.EXE", "3.1.0.0", 10}},
         "[20000]\r\nProductVersion=4.1.0.4\r\nDATDate=1/1/2002\r\n[40001]\r\nProductVersion=3.5\r\n",
         {{"KDR", 40, "9", "20000 Norton AntiVirus 4.1.0.9"},  // newer, but without signature files
          {"TWL", 100, "1", "40001 Zone Labs ZoneAlarm 6.0.0.0"},
          {"JYN", 100, "1", ""},  // not in the file: never penalised, not listed
          {"GXE", 0, "2", ""}},
         56},
        {"the suite's firewall switched off; signatures over 90 days",
         {{"Software\\VandrelNet\\Palisade", "Install Dir", "%TMP%\\Palisade"},
          {"Software\\FRISK Software International\\FP-Win", "Program Root", "%TMP%\\FProt"}},
         {{"%TMP%\\Palisade\\TWLCONSOLE.EXE", "6.0.0.0", 5},
          {"%TMP%\\FProt\\FP-WIN.EXE", "3.5.0.0", 5},
          {"%TMP%\\FProt\\SIGN.DEF", nullptr, 120}},
         "[1]\r\nProductVersion=6.0\r\n[50000]\r\nProductVersion=3.5\r\n",
         {{"KDR", 40 + 18, "12", "50000 FRISK F-Prot 3.5.0.0"},
          {"TWL", 0, "7", "1 Vandrel Palisade 6.0.0.0"},
          {"JYN", 0, "2", ""},
          {"GXE", 0, "2", ""}},
         unsigned(0.48 * 58)},
    };
    // A fresh FixtureMachine for each scenario, so registry values and files do not carry over
    // between scenarios.
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        FixtureMachine machine;
        machine.Values(s.values);
        machine.Files(s.files);
        machine.LatestVersions(s.latest);
        // Keyed on the firewall's expected reason "7", so only the switched-off scenario sets the
        // suite's firewall state to 0.
        if (s.categories[1].reasons == std::string("7")) machine.SuiteState("TWL", 0);
        SecurityIndexModel model(probe, texts);
        // ASSERT ends the scenario here, since every query below needs an initialized model.
        ASSERT_EQ(kIndexOk, model.Initialize());
        ASSERT_TRUE(model.initialized());
        for (unsigned c = 0; c < kCategoryCount; ++c) {
            const CategoryExpectation& e = s.categories[c];
            SCOPED_TRACE(e.appId);
            // Outside the scores expected here, so an output that is never written fails the
            // comparison instead of matching by chance.
            unsigned score = 999;
            EXPECT_EQ(kIndexOk, model.GetAppIndex(e.appId, &score));
            EXPECT_EQ(e.score, score);
            // Category(c) follows the order of the categories array: KDR, TWL, JYN, GXE.
            EXPECT_EQ(e.reasons, ReasonList(model.Reasons(Category(c))));
            EXPECT_EQ(e.products, Listing(model, e.appId));
        }
        unsigned overall = 999;
        EXPECT_EQ(kIndexOk, model.GetOverallIndex(&overall));
        EXPECT_EQ(s.overall, overall);
    }
}

TEST_F(FixtureDetection, DescriptionsComeFromTheMessageTable) {
    FixtureMachine machine;
    // The registry folder ends in a backslash, which detection must tolerate when joining the file
    // name.
    machine.Values({{"Software\\Zone Labs\\ZoneAlarm", "InstallDirectory", "%TMP%\\ZA\\"}});
    machine.Files({{"%WIN%\\vdbin\\av\\rt\\vgavrtcl.exe", "4.0.0.0", 10},
                   {"%WIN%\\vdbin\\av\\rt\\TXSIG.DAT", nullptr, 1},
                   {"%TMP%\\ZA\\ZONEALARM.EXE", "3.1.0.0", 10}});
    // Versions are given with two parts here, and the text checked below prints them the same way,
    // as 3.1 and 3.5.
    machine.LatestVersions("[0]\r\nProductVersion=4.1\r\n[40001]\r\nProductVersion=3.5\r\n");
    SecurityIndexModel model(probe, texts);
    ASSERT_EQ(kIndexOk, model.Initialize());
    std::vector<IndexDescription> items;
    // Lower-case ids are accepted here, while the scenarios use upper case.
    ASSERT_EQ(kIndexOk, model.GetAppDescriptions("kdr", &items));
    ASSERT_EQ(1u, items.size());
    EXPECT_NE(std::string::npos, items[0].text.find("Vandrel Tarnix")) << items[0].text;
    EXPECT_NE(std::string::npos, items[0].advice.find("newer version of Vandrel Tarnix")) << items[0].advice;
    ASSERT_EQ(kIndexOk, model.GetAppDescriptions("twl", &items));
    ASSERT_EQ(1u, items.size());
    EXPECT_FALSE(items[0].title.empty());
    EXPECT_EQ("You have Zone Labs ZoneAlarm version 3.1; version 3.5 is available.", items[0].text);
    // No message-table placeholder may be left unfilled in the advice.
    EXPECT_EQ(std::string::npos, items[0].advice.find('%')) << items[0].advice;
}

// Norton's signature date: the newest definitions named by definfo.dat, or
// else its last update time, stored as local time.
TEST_F(FixtureDetection, SymantecSignatureDates) {
    // Truncated to whole minutes; converted below into the local SYSTEMTIME that is stored as the
    // last update time.
    const uint32_t utc = FixtureMachine::DaysAgo(40) / 60 * 60;  // whole minutes
    // Converts Unix seconds to FILETIME: 10,000,000 ticks per second plus the fixed offset between
    // the two epochs.
    const ULONGLONG ticks = ULONGLONG(utc) * 10000000ull + 116444736000000000ull;
    FILETIME utcTime{DWORD(ticks), DWORD(ticks >> 32)};
    SYSTEMTIME universal, local;
    ASSERT_TRUE(FileTimeToSystemTime(&utcTime, &universal));
    // A null time zone means the current one, so the stored value is this machine's local time.
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local));
    struct Row { const char* what; bool definitions; uint32_t expected; };
    // With definitions, the expected date is that of the newer VIRSCAN file, 8 days old rather
    // than 9, and the one-day-old readme must not count. Without definitions, it is the UTC time
    // the local value was derived from.
    const Row rows[] = {
        {"definitions named by definfo.dat", true, FixtureMachine::DaysAgo(8)},
        {"last update in local time", false, utc},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FixtureMachine machine;
        machine.Values({{"Software\\Symantec\\InstalledApps", "NAV", "%TMP%\\NAV"},
                        {"Software\\Symantec\\InstalledApps", "AVENGEDEFS", "%TMP%\\Defs"}});
        machine.Files({{"%TMP%\\NAV\\NAVW32.EXE", "4.1.0.4", 10}});
        if (row.definitions) {
            machine.Files({{"%TMP%\\Defs\\20021201.004\\VIRSCAN1.DAT", nullptr, 9},
                           {"%TMP%\\Defs\\20021201.004\\VIRSCAN2.DAT", nullptr, 8},
                           {"%TMP%\\Defs\\20021201.004\\readme.txt", nullptr, 1}});
            // definfo.dat names the definitions folder under section DefDates, key CurDefs; it is
            // written directly, outside the fixture's file list.
            ASSERT_TRUE(WritePrivateProfileStringA("DefDates", "CurDefs", "20021201.004",
                                                   machine.Expand("%TMP%\\Defs\\definfo.dat").c_str()));
        } else {
            HKEY key = nullptr;
            // Needs write access to HKEY_LOCAL_MACHINE; the whole SYSTEMTIME is stored raw as
            // REG_BINARY.
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                                                     "Software\\Symantec\\Norton Antivirus\\VirusDefs\\LastUpdate",
                                                     0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
            EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "LastUpdate", 0, REG_BINARY,
                                                    reinterpret_cast<const BYTE*>(&local), sizeof(local)));
            RegCloseKey(key);
        }
        // Only the antivirus row is listed, so record 0 of "kdr" is the detected install.
        machine.LatestVersions("[20000]\r\nProductVersion=4.1.0.4\r\n");
        SecurityIndexModel model(probe, texts);
        ASSERT_EQ(kIndexOk, model.Initialize());
        ProductRecord record;
        ASSERT_TRUE(model.GetProductRecord("kdr", 0, &record));
        // A 2-second tolerance, because fixtures are dated when they are created.
        EXPECT_NEAR(double(row.expected), double(record.detected.signatureDate), 2.0);  // fixtures are dated as they are made
        // Written outside the fixture's file list, so it is deleted by hand after each row.
        DeleteFileA(machine.Expand("%TMP%\\Defs\\definfo.dat").c_str());
    }
}

TEST_F(FixtureDetection, WithoutTheLatestVersionsFileNothingIsRated) {
    FixtureMachine machine;
    // A product file is present, but no latest-versions file is supplied.
    machine.Files({{"%WIN%\\vdbin\\av\\rt\\vgavrtcl.exe", "4.0.0.0", 10}});
    SecurityIndexModel model(probe, texts);
    EXPECT_EQ(kIndexNoLatestVersions, model.Initialize());
    unsigned score = 0;
    // After a failed Initialize, queries report kIndexNotInitialized instead of a score.
    EXPECT_EQ(kIndexNotInitialized, model.GetAppIndex("kdr", &score));
}

// Every user can write the news channel's value: the file it names is read
// only from a fixed local drive, else the one beside the agent's registered
// server (registered quoted when its folder has a blank) is used.
TEST_F(FixtureDetection, LatestVersionsFileOnlyFromAFixedLocalDrive) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The blank in the folder name makes the registered server path quoted, and the lookup must
    // strip the quotes.
    const std::string agentDir = std::string(temp) + "vd agent folder";
    CreateDirectoryA(agentDir.c_str(), nullptr);
    const std::string beside = agentDir + "\\vdltvers.ini";
    // The file beside the agent's server, which every refused row is expected to fall back to.
    ASSERT_TRUE(WritePrivateProfileStringA("0", "ProductVersion", "4.1", beside.c_str()));
    const std::string server = "\"" + agentDir + "\\vdagent.exe\"";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, "CLSID\\{C7E39D60-7A9F-42bf-ABB1-03DC0FA4F493}\\LocalServer32",
                                          REG_SZ, server.c_str(), DWORD(server.size())));
    FixtureMachine machine;
    machine.LatestVersions("[0]\r\nProductVersion=4.1\r\n");
    char local[MAX_PATH] = "";
    // The path the fixture wrote, which lies on a fixed local drive and is kept as it is.
    ASSERT_EQ(0, vd::ReadAgentProtectedString("SecurityNews\\DAW", "Content_File", local, sizeof local));
    // A UNC path to a loopback share: network storage, even though this machine serves it.
    const std::string share = vd::testing::PlantOnLoopbackShare("vdltvers.ini", "[0]\r\nProductVersion=4.1\r\n");
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(share.c_str())) << "the share serves the file";
    struct Row { std::string content; std::string expected; };
    const Row rows[] = {
        {local, local},
        {share, beside},
        {"\\\\?\\" + std::string(local), beside},
        {"//127.0.0.1/share/vdltvers.ini", beside},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        // The size includes the terminating null.
        ASSERT_EQ(0, vd::WriteAgentProtected("SecurityNews\\DAW", "Content_File", REG_SZ, row.content.c_str(),
                                             DWORD(row.content.size() + 1)));
        std::string path;
        ASSERT_TRUE(probe.LatestVersionsFile(&path));
        EXPECT_EQ(row.expected, path);
    }
    // Removes the agent folder; the registered server value is left in place.
    vd::testing::RemoveTree(agentDir);
}

}  // namespace
}  // namespace vd::secindex
