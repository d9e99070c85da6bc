#include <gtest/gtest.h>

#include "adf/adf.h"
#include "support/testing/adf_files.h"
#include "adf/menu_model.h"
#include "adf/tests/menu_description.h"

namespace vd::adf {
namespace {

using testing::ScratchFolder;
using testing::Describe;

std::string Adf(const std::string& menus) {
    return "<app name=\"Test\" clsid=\"{6D0B3C1E-2F4A-4E8B-9C7D-1A2B3C4D5E6F}\"><MENUS>" + menus +
           "</MENUS></app>";
}

class MergeTest : public ::testing::Test {
protected:
    // Merges the definitions in order into a fresh model.
    ComPtr<MenuModel> MergeAll(const std::vector<std::string>& texts) {
        ComPtr<MenuModel> model(MenuModel::Create());
        int n = 0;
        for (const std::string& text : texts) {
            Definition definition;
            const std::string path = folder_.Write("d" + std::to_string(n++) + ".adf", text);
            EXPECT_EQ(LoadDefinition(path.c_str(), &definition), S_OK) << text;
            MergeDefinition(definition.root.get(), model.get());
        }
        return model;
    }

    ComApartment com_;
    ScratchFolder folder_{"vd-merge-test"};
};

TEST_F(MergeTest, PlacesAndReplacesItems) {
    struct Row { const char* what; std::vector<std::string> adfs; const char* expected; };
    const Row rows[] = {
        {"same label replaces in place",
         {Adf("<TOP><MITEM text=\"One\"/><MITEM text=\"Two\"/><MITEM text=\"Three\"/></TOP>"),
          Adf("<TOP><MITEM text=\"two\"/><MITEM text=\"Four\"/></TOP>")},
         "One;two;Three;Four"},
        {"two-component placement on an empty menu",
         {Adf("<P path=\"T\\C\" text=\"Inner\"><MITEM text=\"A\"/></P>")},
         "T[Inner[A]]"},
        {"same full path replaces the inner popup",
         {Adf("<P path=\"T\\C\"><MITEM text=\"A\"/></P><P path=\"T\\D\"><MITEM text=\"D1\"/></P>"),
          Adf("<P path=\"T\\C\"><MITEM text=\"B\"/></P>")},
         "T[C[B];D[D1]]"},
        {"outer path alone replaces the outer popup",
         {Adf("<P path=\"T\\C\"><MITEM text=\"A\"/></P>"), Adf("<P path=\"T\"><MITEM text=\"B\"/></P>")},
         "T[B]"},
        {"empty or leading-backslash path is the top level",
         {Adf("<P path=\"\"><MITEM text=\"A\"/></P><P path=\"\\X\"><MITEM text=\"B\"/></P><P><MITEM text=\"C\"/></P>")},
         "A;B;C"},
        {"empty text is dropped, separators always appended",
         {Adf("<TOP><MITEM text=\"\"/><MITEM/><SEPARATOR/><SEPARATOR/><MITEM text=\"A\"/></TOP>")},
         "-;-;A"},
        {"popups nest and replace by label",
         {Adf("<TOP><POPUP text=\"Tools\"><MITEM text=\"A\"/><POPUP text=\"More\"><MITEM text=\"B\"/></POPUP></POPUP></TOP>"),
          Adf("<TOP><POPUP text=\"TOOLS\"><MITEM text=\"C\"/></POPUP></TOP>")},
         "TOOLS[C]"},
        {"path components match names before labels",
         {Adf("<TOP><POPUP path=\"tools\" text=\"Utilities\"/></TOP>"),
          Adf("<P path=\"Tools\\Sub\"><MITEM text=\"A\"/></P>")},
         "Utilities[Sub[A]]"},
        {"unknown elements are skipped",
         {Adf("<TOP><ITEM text=\"X\"/><MITEM text=\"A\"/><!-- note --></TOP>")},
         "A"},
        {"no MENUS adds nothing",
         {"<app name=\"x\"><MITEM text=\"A\"/></app>"},
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ComPtr<MenuModel> model = MergeAll(row.adfs);
        EXPECT_EQ(Describe(model->items()), row.expected);
    }
}

TEST_F(MergeTest, ReadsItemAttributes) {
    ComPtr<MenuModel> model = MergeAll({Adf(
        "<TOP>"
        "<MITEM text=\"Site\" action=\"URL\" actiondata=\"http://127.0.0.1/\" id=\"105\"/>"
        "<MITEM text=\"NoLink\" action=\"url\"/>"
        "<MITEM text=\"Run\" id=\"100\" actiondata=\"{x}\" prehandler=\"\" show_when_running=\"no\" path=\"run\"/>"
        "<MITEM text=\"Odd\" action=\"other\" id=\"-7\"/>"
        "<MITEM text=\"Own\" clsid=\"{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}\"/>"
        "<MITEM text=\"Broken\" clsid=\"nonsense\"/>"
        "<MITEM text=\"Again\" clsid=\"{9ecf572b-8638-4feb-bbac-d6a9631b4d98}\"/>"
        "</TOP>")});
    const MenuItemList& items = model->items();
    ASSERT_EQ(Describe(items), "Site;Run;Odd;Own;Broken;Again");

    EXPECT_EQ(items[0]->action, MenuAction::Url);
    EXPECT_EQ(items[0]->actionData, "http://127.0.0.1/");
    EXPECT_EQ(items[0]->id, 105);
    EXPECT_EQ(items[1]->flags, MENU_ITEM_PREHANDLER | MENU_ITEM_SHOW_WHEN_RUNNING);
    EXPECT_EQ(items[1]->name, "run");
    EXPECT_EQ(items[1]->action, MenuAction::Handler);
    EXPECT_EQ(items[2]->action, MenuAction::Handler);
    EXPECT_EQ(items[2]->id, -7);
    EXPECT_EQ(items[2]->flags, 0u);

    // One entry per distinct class: the root's, then the item's own.
    ASSERT_EQ(model->handlers().size(), 2u);
    EXPECT_EQ(items[0]->handler, model->handlers()[0]);
    EXPECT_EQ(items[3]->handler, model->handlers()[1]);
    EXPECT_EQ(items[4]->handler, nullptr);  // a clsid that does not convert: no handler at all
    EXPECT_EQ(items[5]->handler, model->handlers()[1]);
}

TEST_F(MergeTest, HostileDefinitionsStayBounded) {
    std::string many;
    for (int i = 0; i < 3000; ++i) many += "<MITEM text=\"Item " + std::to_string(i) + "\"/>";
    std::string deep, close;
    for (int i = 0; i < 40; ++i) {
        deep += "<POPUP text=\"L" + std::to_string(i) + "\">";
        close += "</POPUP>";
    }
    std::string longPath = "T";
    for (int i = 0; i < 5000; ++i) longPath += "\\T";
    ComPtr<MenuModel> model = MergeAll({Adf("<TOP>" + many + "</TOP>"), Adf("<TOP>" + deep + close + "</TOP>"),
                                        Adf("<P path=\"" + longPath + "\"><MITEM text=\"A\"/></P>")});
    const MenuItemList& items = model->items();
    ASSERT_EQ(items.size(), kMaxItemsPerDefinition + 1);
    int depth = 0;
    for (MenuItemPtr item = items.back(); item; item = item->children.empty() ? nullptr : item->children[0])
        ++depth;
    EXPECT_EQ(depth, kMaxMenuDepth - 1);
}

TEST(MenuModel, SharedHoldersKeepItAlive) {
    MenuModel* model = MenuModel::Create();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->AddRef(), 2u);
    EXPECT_EQ(model->Release(), 1u);
    EXPECT_EQ(model->Release(), 0u);
}

}  // namespace
}  // namespace vd::adf
