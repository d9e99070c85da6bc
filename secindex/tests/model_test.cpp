#include <gtest/gtest.h>

#include "fake_probe_system.h"
#include "index_model.h"

namespace vd::secindex {
namespace {

using testing::FakeMessageTexts;
using testing::FakeProbeSystem;

constexpr uint32_t kNow = 1'100'000'000;

// The suite's antivirus one minor version behind and another vendor's
// firewall one minor version behind; the suite's anti-spam not in the file.
void PopulateMachine(FakeProbeSystem& machine) {
    machine.now = kNow;
    machine.LatestFile({{"0", "4.1.0.0", "1/1/2004", "1/1/2004"}, {"40001", "3.5.0.0", "1/1/2004"}});
    machine.AddKey("Software\\VandrelNet");
    machine.AddFile("C:\\WIN\\vdbin\\av\\rt\\vgavrtcl.exe", 4 << 16, 0, kNow - 86400);
    machine.AddFile("C:\\WIN\\vdbin\\av\\rt\\TXSIG.DAT", 0, 0, kNow - 86400);
    machine.Value("Software\\Zone Labs\\ZoneAlarm", "InstallDirectory", "E:\\ZA");
    machine.AddFile("E:\\ZA\\ZONEALARM.EXE", 3 << 16 | 1, 0, kNow - 86400);
    machine.AddFile("C:\\PF\\VandrelNet\\Mailbane\\MAILBANE.EXE", 1 << 16, 0, kNow - 86400);
}

TEST(SecurityIndexModel, RatesDescribesAndListsProducts) {
    FakeProbeSystem machine;
    PopulateMachine(machine);
    FakeMessageTexts texts;
    SecurityIndexModel model(machine, texts);
    ASSERT_EQ(kIndexOk, model.Initialize());
    EXPECT_EQ(kIndexAlreadyInitialized, model.Initialize());

    unsigned score = 0;
    EXPECT_EQ(kIndexOk, model.GetAppIndex("kdr", &score));
    EXPECT_EQ(70u * 40 / 100 + 60, score);
    EXPECT_EQ(kIndexOk, model.GetAppIndex("TWL", &score));
    EXPECT_EQ(70u, score);
    EXPECT_EQ(kIndexOk, model.GetAppIndex("gxe", &score));
    EXPECT_EQ(100u, score);  // not in the file: never penalised
    EXPECT_EQ(kIndexOk, model.GetAppIndex("jyn", &score));
    EXPECT_EQ(0u, score);
    EXPECT_EQ(kIndexBadArgument, model.GetAppIndex("xyz", &score));
    unsigned overall = 0;
    EXPECT_EQ(kIndexOk, model.GetOverallIndex(&overall));
    EXPECT_EQ(unsigned(0.48 * 88 + 0.27 * 70 + 0.10 * 0 + 0.05 * 100), overall);

    std::vector<IndexDescription> items;
    ASSERT_EQ(kIndexOk, model.GetAppDescriptions("KDR", &items));
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ("10000", items[0].title);
    EXPECT_EQ("10500|Vandrel Tarnix", items[0].text);
    EXPECT_EQ("11014", items[0].advice);
    ASSERT_EQ(kIndexOk, model.GetAppDescriptions("twl", &items));
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ("12505|Zone Labs ZoneAlarm|3.1|3.5|3.5", items[0].text);
    EXPECT_EQ("13005", items[0].advice);
    ASSERT_EQ(kIndexOk, model.GetAppDescriptions("jyn", &items));
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ("14502", items[0].text);
    EXPECT_EQ(kIndexNothing, model.GetAppDescriptions("zpt", &items));

    EXPECT_EQ(1u, model.GetProductCount("kdr"));
    EXPECT_EQ(1u, model.GetProductCount("twl"));
    EXPECT_EQ(0u, model.GetProductCount("gxe"));
    EXPECT_EQ(0u, model.GetProductCount("zpt"));
    ProductRecord record;
    ASSERT_TRUE(model.GetProductRecord("TWL", 0, &record));
    EXPECT_EQ(0x40001u, record.detected.code);
    EXPECT_EQ(5, record.latest.version.minor);
    EXPECT_FALSE(model.GetProductRecord("TWL", 1, &record));
    EXPECT_TRUE(model.HasSuiteProduct("kdr"));
    EXPECT_FALSE(model.HasSuiteProduct("gxe"));
    EXPECT_FALSE(model.HasSuiteProduct("twl"));
}

TEST(SecurityIndexModel, MissingMessagesLeaveLaterItemsEmpty) {
    FakeProbeSystem machine;
    PopulateMachine(machine);
    machine.files.clear();  // nothing installed: reason 2 everywhere
    machine.AddFile("C:\\PF\\VandrelNet\\Mailbane\\MAILBANE.EXE", 0, 0, 0);
    machine.LatestFile({{"3", "2.0"}});
    machine.states[3] = 0;
    FakeMessageTexts texts;
    texts.missingFrom = 16507;
    SecurityIndexModel model(machine, texts);
    ASSERT_EQ(kIndexOk, model.Initialize());
    std::vector<IndexDescription> items;
    ASSERT_EQ(kIndexOk, model.GetAppDescriptions("gxe", &items));
    ASSERT_EQ(1u, items.size());  // switched off: reason 7 only
    EXPECT_EQ("", items[0].title);
    unsigned score = 1;
    EXPECT_EQ(kIndexOk, model.GetAppIndex("gxe", &score));
    EXPECT_EQ(0u, score);
}

TEST(SecurityIndexModel, FailuresReachEveryQuery) {
    FakeProbeSystem noFile;
    FakeMessageTexts texts;
    SecurityIndexModel withoutFile(noFile, texts);
    EXPECT_EQ(kIndexNoLatestVersions, withoutFile.Initialize());
    unsigned value = 0;
    EXPECT_EQ(kIndexNotInitialized, withoutFile.GetOverallIndex(&value));

    FakeProbeSystem machine;
    PopulateMachine(machine);
    FakeMessageTexts noTexts;
    noTexts.available = false;
    SecurityIndexModel withoutTexts(machine, noTexts);
    EXPECT_EQ(kIndexOk, withoutTexts.Initialize());
    EXPECT_EQ(kIndexNotInitialized, withoutTexts.GetAppIndex("kdr", &value));
    std::vector<IndexDescription> items;
    EXPECT_EQ(kIndexNotInitialized, withoutTexts.GetAppDescriptions("kdr", &items));
}

}  // namespace
}  // namespace vd::secindex
