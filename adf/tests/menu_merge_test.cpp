// The merge rules on in-memory definitions, natively with sanitizers: path
// resolution, the limits and the item id; the Windows tests read the same
// rules through the XML class.
#include <gtest/gtest.h>

#include "adf/tests/element_lines.h"
#include "adf/tests/menu_description.h"

namespace vd::adf {
namespace {

using testing::NodeElement;
using testing::ParseElementLines;
using testing::TextHandlers;
using testing::Describe;

MenuItemList MergeLines(const std::string& lines) {
    MenuItemList items;
    TextHandlers handlers;
    for (const testing::ElementNode& root : ParseElementLines(lines)) MergePlacements(NodeElement(root), items, handlers);
    return items;
}

std::string PathOf(int components) {
    std::string path = "L0";
    for (int i = 1; i < components; ++i) path += "\\L" + std::to_string(i);
    return path;
}

TEST(MenuMerge, ResolvesPlacementPaths) {
    struct Row { const char* what; std::string lines; const char* expected; };
    const Row rows[] = {
        {"empty components are skipped", "app\n.MENUS\n..P|path=T\\\\C\\\n...MITEM|text=A\n", "T[C[A]]"},
        {"a command on the way becomes a popup",
         "app\n.MENUS\n..TOP\n...MITEM|text=T\napp\n.MENUS\n..P|path=T\\C\n...MITEM|text=A\n", "T[C[A]]"},
        {"a separator on the way is not reused",
         "app\n.MENUS\n..TOP\n...SEPARATOR|path=T\napp\n.MENUS\n..P|path=T\\C\n...MITEM|text=A\n", "-;T[C[A]]"},
        {"the menus element is found in any case", "app\n.menus\n..TOP\n...MITEM|text=A\n", "A"},
        {"tags of items are exact", "app\n.MENUS\n..TOP\n...mitem|text=A\n...MITEM|text=B\n", "B"},
        {"a url item needs its link",
         "app\n.MENUS\n..TOP\n...MITEM|text=A|action=URL\n...MITEM|text=B|action=Url|actiondata=http://x/\n", "B"},
        {"a path one short of the depth limit is taken",
         "app\n.MENUS\n..P|path=" + PathOf(kMaxMenuDepth - 1) + "\n...MITEM|text=A\n",
         "L0[L1[L2[L3[L4[L5[L6[L7[L8[L9[L10[L11[L12[L13[L14[A]]]]]]]]]]]]]]]"},
        {"a path at the depth limit is refused whole",
         "app\n.MENUS\n..P|path=" + PathOf(kMaxMenuDepth) + "\n...MITEM|text=A\n", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Describe(MergeLines(row.lines)), row.expected);
    }
}

TEST(MenuMerge, PathLevelsCountTowardTheItemLimit) {
    std::string lines = "app\n.MENUS\n..TOP\n";
    for (size_t i = 0; i + 3 < kMaxItemsPerDefinition; ++i) lines += "...MITEM|text=I" + std::to_string(i) + "\n";
    // Three items are left: a three-level path takes them all, a fourth level would not fit.
    const MenuItemList fits = MergeLines(lines + "..P|path=A\\B\\C\n...MITEM|text=X\n");
    EXPECT_EQ(Describe({fits.back()}), "A[B[C[]]]");
    const MenuItemList refused = MergeLines(lines + "..P|path=A\\B\\C\\D\n...MITEM|text=X\n");
    EXPECT_EQ(refused.size(), kMaxItemsPerDefinition - 3);
}

TEST(MenuMerge, ReadsItemIds) {
    struct Row { const char* id; int32_t expected; };
    const Row rows[] = {
        {"105", 105}, {"-7", -7}, {" 42", 42}, {"12abc", 12}, {"", 0}, {"abc", 0},
        {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const MenuItemList items = MergeLines(std::string("app\n.MENUS\n..TOP\n...MITEM|text=A|id=") + row.id + "\n");
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->id, row.expected);
    }
}

}  // namespace
}  // namespace vd::adf
