#pragma once
// A menu written out for comparison: "label" for a command, "label[children]"
// for a popup, "-" for a separator, siblings joined by ";".
#include <string>

#include "adf/menu_merge.h"

namespace vd::adf::testing {

inline std::string Describe(const MenuItemList& list) {
    std::string text;
    for (const MenuItemPtr& item : list) {
        if (!text.empty()) text += ";";
        if (item->kind == MenuItemKind::Separator) {
            text += "-";
            continue;
        }
        text += item->label;
        if (item->kind == MenuItemKind::Popup) text += "[" + Describe(item->children) + "]";
    }
    return text;
}

}  // namespace vd::adf::testing
