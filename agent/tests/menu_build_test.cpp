#include <gtest/gtest.h>

#include "agent_state.h"
#include "custom_fixture.h"
#include "menu_build.h"
#include "support/testing/testkit.h"
#include "interfaces/suite_classes.h"

namespace vd::agent {
namespace {

using testing::CustomizationTest;

class MenuBuildTest : public CustomizationTest {
protected:
    void SetUp() override {
        CustomizationTest::SetUp();
        // The suite's own main definition, as the build writes it.
        snprintf(agent_.programDir, sizeof(agent_.programDir), "%s\\..\\definitions", vd::testing::BinDir().c_str());
        agent_.resources.LoadNextToProgram(nullptr, true);
    }

    ComApartment com_;
    AgentState agent_;
};

TEST_F(MenuBuildTest, MainDefinitionIsServedByTheAgentAndNamesTheSuiteUpdateClass) {
    adf::Definition main;
    ASSERT_EQ(adf::LoadDefinition(MainDefinitionPath(agent_).c_str(), &main), S_OK);
    CLSID update, expected;
    ASSERT_TRUE(adf::HandlerClassOf(main.root.get(), "update", &update));
    ASSERT_TRUE(adf::ParseClsid(vd::kPingClassText, &expected));
    EXPECT_TRUE(IsEqualCLSID(update, expected));

    ComPtr<adf::MenuModel> model(adf::MenuModel::Create());
    ASSERT_TRUE(BuildMenuModel(agent_, {}, model.get()));
    ASSERT_EQ(model->handlers().size(), 1u);
    ASSERT_TRUE(adf::ParseClsid(vd::kAgentClassText, &expected));
    EXPECT_TRUE(IsEqualCLSID(model->handlers()[0]->clsid, expected));
    std::vector<LONG> ids;
    for (const adf::MenuItemPtr& item : model->items()) {
        if (item->kind != adf::MenuItemKind::Separator) ids.push_back(item->id);
        EXPECT_TRUE(item->kind == adf::MenuItemKind::Separator || item->handler == model->handlers()[0]);
    }
    EXPECT_EQ(ids, (std::vector<LONG>{701, 702, 703, 705, 704, 105, 106, 107}));
}

TEST_F(MenuBuildTest, EditionRelabelsTheAntivirusEntry) {
    struct Row { DWORD productType; const char* appName; const char* expected; };
    const Row rows[] = {
        {0, "VandrelNet Tarnix Pro", "AntiVirus"},
        {1, "VandrelNet Tarnix Pro", "Tarnix Pro"},
        {1, "", "AntiVirus Professional"},  // message 1041 without its brand word
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        vd::testing::DeleteSuiteTree();
        ASSERT_EQ(WriteSetting(HKEY_LOCAL_MACHINE, "SOFTWARE\\VandrelNet\\Tarnix Online", "ProductType", REG_DWORD,
                               &row.productType, sizeof(row.productType), SETTING_PROTECTED), ERROR_SUCCESS);
        if (*row.appName) WriteString("Apps\\KDR", "AppName", row.appName);
        ComPtr<adf::MenuModel> model(adf::MenuModel::Create());
        ASSERT_TRUE(BuildMenuModel(agent_, {}, model.get()));
        EXPECT_EQ(model->items()[0]->label, row.expected);
    }
}

TEST_F(MenuBuildTest, EditionRelabelNeedsTheLabelExactly) {
    const std::string dir = Scratch("");
    Scratch("vdbastn.adf",
            "<hub name=\"Suite\" clsid=\"{4C29D864-C55A-46DD-865C-17A1B7CC1A1A}\">"
            "<MENUS><P path=\"ANTIVIRUS\"><MITEM text=\"Scan\" id=\"1\"/></P></MENUS></hub>");
    snprintf(agent_.programDir, sizeof(agent_.programDir), "%s", dir.c_str());
    const DWORD edition = 1;
    ASSERT_EQ(WriteSetting(HKEY_LOCAL_MACHINE, "SOFTWARE\\VandrelNet\\Tarnix Online", "ProductType", REG_DWORD,
                           &edition, sizeof(edition), SETTING_PROTECTED), ERROR_SUCCESS);
    WriteString("Apps\\KDR", "AppName", "VandrelNet Tarnix Pro");
    ComPtr<adf::MenuModel> model(adf::MenuModel::Create());
    ASSERT_TRUE(BuildMenuModel(agent_, {}, model.get()));
    ASSERT_FALSE(model->items().empty());
    EXPECT_EQ(model->items()[0]->label, "ANTIVIRUS") << "\"ANTIVIRUS\" is not message 1040's \"AntiVirus\"";
}

TEST_F(MenuBuildTest, ApplicationsAddEntriesAndIconStatesOnEveryBuild) {
    const std::string dir = Scratch("");
    CreateDirectoryA((dir + "\\App").c_str(), nullptr);
    const std::string main = std::string(agent_.programDir) + "\\vdbastn.adf";
    ASSERT_TRUE(CopyFileA(main.c_str(), (dir + "\\vdbastn.adf").c_str(), FALSE));
    const std::string app = dir + "\\App\\kdr.adf";
    Scratch("App\\kdr.adf",
            "<kdr name=\"Vandrel Tarnix\" clsid=\"{4C29D864-C55A-46DD-865C-17A1B7CC1A1A}\" hasiconstate=\"1\">"
            "<MENUS><P path=\"Tarnix\"><MITEM text=\"Scan\" id=\"1\"/></P></MENUS></kdr>");
    snprintf(agent_.programDir, sizeof(agent_.programDir), "%s", dir.c_str());

    ComPtr<adf::MenuModel> model(adf::MenuModel::Create());
    ASSERT_TRUE(BuildAgentMenu(agent_, model.get()));
    EXPECT_EQ(model->items().back()->label, "Tarnix");
    EXPECT_EQ(model->handlers().size(), 2u);
    ASSERT_EQ(agent_.iconStates.size(), 1u);
    EXPECT_EQ(agent_.iconStates[0].name, "Tarnix");

    // A rebuild after the application left drops its icon state.
    DeleteFileA(app.c_str());
    ComPtr<adf::MenuModel> rebuilt(adf::MenuModel::Create());
    ASSERT_TRUE(BuildAgentMenu(agent_, rebuilt.get()));
    EXPECT_TRUE(agent_.iconStates.empty());
    EXPECT_EQ(rebuilt->items().size(), model->items().size() - 1);
    DeleteFileA((dir + "\\vdbastn.adf").c_str());
    RemoveDirectoryA((dir + "\\App").c_str());
}

TEST_F(MenuBuildTest, MainDefinitionNamedByTheCustomizationOnlyFromInsideTheProgramFolder) {
    const std::string dir = Scratch("");
    const std::string inside = Scratch("custom.adf", "<hub/>");
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string outsideDir = std::string(temp) + "vd-custom-outside";
    CreateDirectoryA(outsideDir.c_str(), nullptr);
    const std::string outside = outsideDir + "\\custom.adf";
    ASSERT_TRUE(CopyFileA(inside.c_str(), outside.c_str(), FALSE));
    CreateDirectoryA((dir + "\\data").c_str(), nullptr);
    const std::string inData = dir + "\\data\\custom.adf";
    ASSERT_TRUE(CopyFileA(inside.c_str(), inData.c_str(), FALSE));
    snprintf(agent_.programDir, sizeof(agent_.programDir), "%s", dir.c_str());
    const std::string fallback = dir + "\\vdbastn.adf";
    struct Row { std::string adfPath; std::string expected; bool refused; };
    const Row rows[] = {
        {"", fallback, false},
        {inside, inside, false},
        {dir + "\\..\\vd-custom\\custom.adf", dir + "\\..\\vd-custom\\custom.adf", false},
        {outside, fallback, true},
        {dir + "\\..\\vd-custom-outside\\custom.adf", fallback, true},
        {"\\\\127.0.0.1\\share\\custom.adf", fallback, true},
        {"\\\\?\\" + inside, fallback, true},
        {inData, fallback, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.adfPath);
        vd::testing::DeleteSuiteTree();
        if (!row.adfPath.empty()) WriteString("Custom", "AdfPath", row.adfPath.c_str());
        EXPECT_EQ(MainDefinitionPath(agent_), row.expected);
        EXPECT_EQ(row.refused, vd::testing::ResultLogContains(
                                   kAgentLogCategory, "Refused main definition '" + row.adfPath +
                                                          "': not inside the program folder outside its data "
                                                          "folder; using vdbastn.adf."));
    }
    DeleteFileA(inside.c_str());
    DeleteFileA(inData.c_str());
    RemoveDirectoryA((dir + "\\data").c_str());
    vd::testing::RemoveTree(outsideDir);
}

}  // namespace
}  // namespace vd::agent
