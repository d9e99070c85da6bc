#include "menu_model.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "adf.h"

namespace vd::adf {

MenuModel* MenuModel::Create() { return new (std::nothrow) MenuModel(); }

ULONG MenuModel::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG MenuModel::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HandlerEntryPtr MenuModel::HandlerFor(const CLSID& clsid) {
    for (const HandlerEntryPtr& entry : handlers_) {
        if (IsEqualCLSID(entry->clsid, clsid)) return entry;
    }
    auto entry = std::make_shared<HandlerEntry>();
    entry->clsid = clsid;
    handlers_.push_back(entry);
    return entry;
}

MenuItemPtr FindMenuItem(const MenuItemList& list, const std::string& key) {
    for (const MenuItemPtr& item : list) {
        if (_stricmp(item->name.c_str(), key.c_str()) == 0) return item;
    }
    for (const MenuItemPtr& item : list) {
        if (_stricmp(item->label.c_str(), key.c_str()) == 0) return item;
    }
    return nullptr;
}

namespace {

// State of one MergeDefinition call.
struct Merge {
    MenuModel* model;
    HandlerEntryPtr rootHandler;
    size_t itemsLeft = kMaxItemsPerDefinition;
};

std::string Attribute(IXMLElement* element, const char* name) {
    std::string value;
    ElementAttribute(element, name, &value);
    return value;
}

bool HasAttribute(IXMLElement* element, const char* name) {
    std::string unused;
    return ElementAttribute(element, name, &unused);
}

// An item's own "clsid" wins over the root's; text that is no CLSID means no
// handler at all.
HandlerEntryPtr ItemHandler(Merge& merge, IXMLElement* element) {
    std::string text;
    if (!ElementAttribute(element, "clsid", &text)) return merge.rootHandler;
    CLSID clsid;
    if (!ParseClsid(text, &clsid)) return nullptr;
    return merge.model->HandlerFor(clsid);
}

// The item described by an element's attributes; null when it is invalid
// (no label, or a url without a link).
MenuItemPtr BuildItem(Merge& merge, IXMLElement* element, MenuItemKind kind,
                      const std::string& defaultName, const std::string& defaultLabel) {
    auto item = std::make_shared<MenuItem>();
    item->kind = kind;
    if (!ElementAttribute(element, "path", &item->name)) item->name = defaultName;
    if (kind == MenuItemKind::Separator) return item;
    if (!ElementAttribute(element, "text", &item->label)) item->label = defaultLabel;
    if (item->label.empty()) return nullptr;
    item->id = atol(Attribute(element, "id").c_str());
    item->action = _stricmp(Attribute(element, "action").c_str(), "url") == 0 ? MenuAction::Url
                                                                            : MenuAction::Handler;
    item->actionData = Attribute(element, "actiondata");
    if (item->action == MenuAction::Url && item->actionData.empty()) return nullptr;
    if (HasAttribute(element, "prehandler")) item->flags |= MENU_ITEM_PREHANDLER;
    if (HasAttribute(element, "show_when_running")) item->flags |= MENU_ITEM_SHOW_WHEN_RUNNING;
    item->handler = ItemHandler(merge, element);
    return item;
}

// Puts `item` in place of the first sibling found by `key`, or at the end.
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
        if (item->kind != MenuItemKind::Separator && _stricmp(item->label.c_str(), label.c_str()) == 0)
            return item;
    }
    return nullptr;
}

void AddItems(Merge& merge, IXMLElement* parent, MenuItemList& list, int depth) {
    for (ComPtr<IXMLElement>& child : ElementChildren(parent)) {
        if (merge.itemsLeft == 0) return;
        const std::string tag = ElementTag(child.get());
        MenuItemPtr item;
        if (tag == "SEPARATOR") {
            item = BuildItem(merge, child.get(), MenuItemKind::Separator, "", "");
            list.push_back(item);
            --merge.itemsLeft;
            continue;
        }
        if (tag == "POPUP") {
            if (depth >= kMaxMenuDepth) continue;
            item = BuildItem(merge, child.get(), MenuItemKind::Popup, "", "");
            if (!item) continue;
            --merge.itemsLeft;
            AddItems(merge, child.get(), item->children, depth + 1);
        } else if (tag == "MITEM") {
            item = BuildItem(merge, child.get(), MenuItemKind::Command, "", "");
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
MenuItemList* ResolvePlacementPath(Merge& merge, IXMLElement* placement) {
    const std::vector<std::string> components = PathComponents(Attribute(placement, "path"));
    MenuItemList* list = &merge.model->items();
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

}  // namespace

void MergeDefinition(IXMLElement* root, MenuModel* model) {
    if (!root || !model) return;
    Merge merge{model, nullptr};
    std::string clsidText;
    CLSID clsid;
    if (ElementAttribute(root, "clsid", &clsidText) && ParseClsid(clsidText, &clsid))
        merge.rootHandler = model->HandlerFor(clsid);
    ComPtr<IXMLElement> menus = ChildByTag(root, "MENUS");
    if (!menus) return;
    for (ComPtr<IXMLElement>& placement : ElementChildren(menus.get())) {
        if (ElementTag(placement.get()).empty()) continue;  // text or comment
        MenuItemList* target = ResolvePlacementPath(merge, placement.get());
        if (target) AddItems(merge, placement.get(), *target, 1);
    }
}

}  // namespace vd::adf
