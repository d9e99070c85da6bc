#include "menu_merge.h"

#include <cstdlib>

namespace vd::adf {

namespace {

// Letters compared as the C locale does, up to the first zero as the XML
// class's strings end there.
bool EqualNoCase(const std::string& a, const std::string& b) {
    const char* x = a.c_str();
    const char* y = b.c_str();
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (; *x && lower(*x) == lower(*y); ++x, ++y) {
    }
    return lower(*x) == lower(*y);
}

// A decimal "id" as far as it goes, held to the 32-bit range; 0 when none.
int32_t ItemId(const std::string& text) {
    const long long value = strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

// State of one MergePlacements call.
struct Merge {
    MenuItemList& items;
    HandlerSource& handlers;
    HandlerEntryPtr rootHandler;
    size_t itemsLeft = kMaxItemsPerDefinition;
};

std::string Attribute(const DefinitionElement& element, const char* name) {
    std::string value;
    element.Attribute(name, &value);
    return value;
}

bool HasAttribute(const DefinitionElement& element, const char* name) {
    std::string unused;
    return element.Attribute(name, &unused);
}

// An item's own "clsid" wins over the root's; text that is no CLSID means no
// handler at all.
HandlerEntryPtr ItemHandler(Merge& merge, const DefinitionElement& element) {
    std::string text;
    if (!element.Attribute("clsid", &text)) return merge.rootHandler;
    return merge.handlers.ForClass(text);
}

// The item described by an element's attributes; null when it is invalid
// (no label, or a url without a link).
MenuItemPtr BuildItem(Merge& merge, const DefinitionElement& element, MenuItemKind kind,
                      const std::string& defaultName, const std::string& defaultLabel) {
    auto item = std::make_shared<MenuItem>();
    item->kind = kind;
    if (!element.Attribute("path", &item->name)) item->name = defaultName;
    if (kind == MenuItemKind::Separator) return item;
    if (!element.Attribute("text", &item->label)) item->label = defaultLabel;
    if (item->label.empty()) return nullptr;
    item->id = ItemId(Attribute(element, "id"));
    item->action = EqualNoCase(Attribute(element, "action"), "url") ? MenuAction::Url : MenuAction::Handler;
    item->actionData = Attribute(element, "actiondata");
    if (item->action == MenuAction::Url && item->actionData.empty()) return nullptr;
    if (HasAttribute(element, "prehandler")) item->flags |= MENU_ITEM_PREHANDLER;
    if (HasAttribute(element, "show_when_running")) item->flags |= MENU_ITEM_SHOW_WHEN_RUNNING;
    item->handler = ItemHandler(merge, element);
    return item;
}

// Puts `item` in place of `sibling`, or at the end when the list holds none.
void ReplaceOrAppend(MenuItemList& list, const MenuItemPtr& item, const MenuItemPtr& sibling) {
    for (MenuItemPtr& slot : list) {
        if (slot == sibling) {
            slot = item;
            return;
        }
    }
    list.push_back(item);
}

MenuItemPtr FindByLabel(const MenuItemList& list, const std::string& label) {
    for (const MenuItemPtr& item : list) {
        if (item->kind != MenuItemKind::Separator && EqualNoCase(item->label, label)) return item;
    }
    return nullptr;
}

void AddItems(Merge& merge, const DefinitionElement& parent, MenuItemList& list, int depth) {
    for (const std::unique_ptr<DefinitionElement>& child : parent.Children()) {
        if (merge.itemsLeft == 0) return;
        const std::string tag = child->Tag();
        MenuItemPtr item;
        if (tag == "SEPARATOR") {
            item = BuildItem(merge, *child, MenuItemKind::Separator, "", "");
            list.push_back(item);
            --merge.itemsLeft;
            continue;
        }
        if (tag == "POPUP") {
            if (depth >= kMaxMenuDepth) continue;
            item = BuildItem(merge, *child, MenuItemKind::Popup, "", "");
            if (!item) continue;
            --merge.itemsLeft;
            AddItems(merge, *child, item->children, depth + 1);
        } else if (tag == "MITEM") {
            item = BuildItem(merge, *child, MenuItemKind::Command, "", "");
            if (!item) continue;
            --merge.itemsLeft;
        } else {
            continue;
        }
        ReplaceOrAppend(list, item, FindByLabel(list, item->label));
    }
}

std::vector<std::string> PathComponents(const std::string& path) {
    std::vector<std::string> components;
    if (path.empty() || path[0] == '\\') return components;  // the top level
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// The item list a placement's items go to: intermediate popups are shared,
// the popup of the last component is built afresh from the placement.
MenuItemList* ResolvePlacementPath(Merge& merge, const DefinitionElement& placement) {
    const std::vector<std::string> components = PathComponents(Attribute(placement, "path"));
    MenuItemList* list = &merge.items;
    if (components.empty()) return list;
    // Every level may be a new popup: a path deeper or longer than the limits is refused whole.
    if (components.size() >= static_cast<size_t>(kMaxMenuDepth) || components.size() > merge.itemsLeft)
        return nullptr;
    merge.itemsLeft -= components.size();
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        MenuItemPtr level = FindMenuItem(*list, components[i]);
        if (!level || level->kind == MenuItemKind::Separator) {
            level = std::make_shared<MenuItem>();
            level->kind = MenuItemKind::Popup;
            level->name = level->label = components[i];
            list->push_back(level);
        }
        // A command found on the way becomes a popup, or its children would never show.
        level->kind = MenuItemKind::Popup;
        list = &level->children;
    }
    const std::string& last = components.back();
    MenuItemPtr popup = BuildItem(merge, placement, MenuItemKind::Popup, last, last);
    if (!popup) return nullptr;
    popup->name = last;
    MenuItemPtr sibling = FindMenuItem(*list, last);
    ReplaceOrAppend(*list, popup, sibling);
    return &popup->children;
}

std::unique_ptr<DefinitionElement> ChildByTag(const DefinitionElement& element, const char* tag) {
    for (std::unique_ptr<DefinitionElement>& child : element.Children()) {
        if (EqualNoCase(child->Tag(), tag)) return std::move(child);
    }
    return nullptr;
}

}  // namespace

MenuItemPtr FindMenuItem(const MenuItemList& list, const std::string& key) {
    for (const MenuItemPtr& item : list) {
        if (EqualNoCase(item->name, key)) return item;
    }
    for (const MenuItemPtr& item : list) {
        if (EqualNoCase(item->label, key)) return item;
    }
    return nullptr;
}

void MergePlacements(const DefinitionElement& root, MenuItemList& items, HandlerSource& handlers) {
    Merge merge{items, handlers, nullptr};
    std::string clsidText;
    if (root.Attribute("clsid", &clsidText)) merge.rootHandler = handlers.ForClass(clsidText);
    std::unique_ptr<DefinitionElement> menus = ChildByTag(root, "MENUS");
    if (!menus) return;
    for (const std::unique_ptr<DefinitionElement>& placement : menus->Children()) {
        if (placement->Tag().empty()) continue;  // text or comment
        MenuItemList* target = ResolvePlacementPath(merge, *placement);
        if (target) AddItems(merge, *placement, *target, 1);
    }
}

}  // namespace vd::adf
