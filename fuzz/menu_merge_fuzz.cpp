// Application definitions merged into one menu, in order (any local user can
// drop a definition into the program folder), written as element lines (see
// adf/tests/element_lines.h). What the tray shows must stay within the limits:
// popups no deeper than a path plus nested popups allow, no more new items per
// definition than the limit, no item without a label, no url item without its
// link, children only under popups.
#include <cstdlib>
#include <string>

#include "adf/tests/element_lines.h"

namespace {

using namespace vd::adf;

size_t CheckItems(const MenuItemList& list, int depth) {
    if (depth > 2 * kMaxMenuDepth) abort();
    size_t count = 0;
    for (const MenuItemPtr& item : list) {
        ++count;
        if (item->kind != MenuItemKind::Popup && !item->children.empty()) abort();
        if (item->kind == MenuItemKind::Separator) continue;
        if (item->label.empty()) abort();
        if (item->action == MenuAction::Url && item->actionData.empty()) abort();
        count += CheckItems(item->children, depth + 1);
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    MenuItemList items;
    testing::TextHandlers handlers;
    size_t count = 0;
    for (const testing::ElementNode& root : testing::ParseElementLines(text)) {
        MergePlacements(testing::NodeElement(root), items, handlers);
        const size_t merged = CheckItems(items, 1);
        if (merged > count + kMaxItemsPerDefinition) abort();
        count = merged;
    }
    return 0;
}
