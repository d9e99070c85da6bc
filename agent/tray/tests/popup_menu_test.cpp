#include "popup_menu.h"

#include <gtest/gtest.h>

#include <map>

#include "menu_text.h"

namespace {

using vd::adf::MenuItem;
using vd::adf::MenuItemKind;
using vd::adf::MenuItemList;
using vd::adf::MenuItemPtr;
using vd::tray::PopupMenu;

MenuItemPtr Item(MenuItemKind kind, const std::string& label, LONG id = 0, MenuItemList children = {}) {
    auto item = std::make_shared<MenuItem>();
    item->kind = kind;
    item->label = label;
    item->id = id;
    item->children = std::move(children);
    return item;
}

TEST(PopupMenu, ItemStatesDecideWhatIsShownAndHow) {
    // The state each item's handler answers, by item id.
    const std::map<LONG, LONG> answers = {{1, 3}, {2, 5}, {3, 0}, {4, 1}, {5, 11}, {6, 3}, {7, 2}};
    const MenuItemList items = {
        Item(MenuItemKind::Command, "Plain", 1),
        Item(MenuItemKind::Command, "Checked and disabled", 2),
        Item(MenuItemKind::Command, "Hidden", 3),
        Item(MenuItemKind::Command, "Disabled", 4),
        Item(MenuItemKind::Command, "Radio", 5),
        Item(MenuItemKind::Separator, "", 6),
        Item(MenuItemKind::Command, "Not shown without bit 1", 7),
        Item(MenuItemKind::Separator, "", 6),
    };
    PopupMenu popup([&](const MenuItem& item) { return answers.at(item.id); });
    vd::testing::OwnedMenu menu;
    popup.Fill(menu.handle, items);
    EXPECT_EQ("Plain;Checked and disabled!*;Disabled!;Radio*o;-;-", vd::testing::DescribeMenu(menu.handle));
}

TEST(PopupMenu, SubmenusFilledOnceWhenFirstOpened) {
    int queries = 0;
    const MenuItemList items = {
        Item(MenuItemKind::Popup, "Tools", 0,
             {Item(MenuItemKind::Command, "Scan", 1), Item(MenuItemKind::Command, "Update", 2)}),
        Item(MenuItemKind::Command, "About", 3),
    };
    PopupMenu popup([&](const MenuItem&) { ++queries; return 3L; });
    vd::testing::OwnedMenu menu;
    popup.Fill(menu.handle, items);
    EXPECT_EQ("Tools>;About", vd::testing::DescribeMenu(menu.handle));
    EXPECT_EQ(2, queries) << "children are not asked before their submenu opens";

    HMENU tools = GetSubMenu(menu.handle, 0);
    EXPECT_EQ("", vd::testing::DescribeMenu(tools));
    EXPECT_TRUE(popup.FillSubmenu(tools));
    EXPECT_EQ("Scan;Update", vd::testing::DescribeMenu(tools));
    EXPECT_FALSE(popup.FillSubmenu(tools)) << "a filled menu is left to default processing";
    EXPECT_EQ("Scan;Update", vd::testing::DescribeMenu(tools));
    EXPECT_EQ(4, queries);

    vd::testing::OwnedMenu stranger;
    EXPECT_TRUE(popup.FillSubmenu(stranger.handle)) << "an empty menu is reported handled";
    EXPECT_EQ("", vd::testing::DescribeMenu(stranger.handle));

    // Commands map back to their items in insertion order, submenu items included.
    struct Row { UINT command; const char* label; };
    const Row rows[] = {{vd::tray::kFirstItemCommand, "Tools"}, {vd::tray::kFirstItemCommand + 1, "About"},
                        {vd::tray::kFirstItemCommand + 2, "Scan"}, {vd::tray::kFirstItemCommand + 4, nullptr},
                        {vd::tray::kCommandExit, nullptr}, {0, nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        MenuItemPtr item = popup.ItemOfCommand(row.command);
        EXPECT_EQ(row.label != nullptr, item != nullptr);
        if (item && row.label) {
            EXPECT_EQ(row.label, item->label);
        }
    }
}

TEST(PopupMenu, FixedEntries) {
    struct Row { bool hideDash; size_t rootItems; const char* expected; };
    const Row rows[] = {
        {false, 2, "OpenD;-;A;B;-;Exit"},
        {true, 2, "A;B;-;Exit"},
        {false, 0, "OpenD;-;-;Exit"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hideDash);
        vd::testing::OwnedMenu menu;
        PopupMenu popup([](const MenuItem&) { return 3L; });
        MenuItemList items;
        if (row.rootItems) items = {Item(MenuItemKind::Command, "A"), Item(MenuItemKind::Command, "B")};
        popup.Fill(menu.handle, items);
        PopupMenu::AddFixedEntries(menu.handle, {"Open", "Exit", row.hideDash});
        EXPECT_EQ(row.expected, vd::testing::DescribeMenu(menu.handle));
        EXPECT_EQ(vd::tray::kCommandExit, GetMenuItemID(menu.handle, GetMenuItemCount(menu.handle) - 1));
        if (!row.hideDash) {
            EXPECT_EQ(vd::tray::kCommandOpenDashboard, GetMenuItemID(menu.handle, 0));
        }
    }
}

}  // namespace
