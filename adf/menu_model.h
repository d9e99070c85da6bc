#pragma once
// The menu model built from application definitions: items placed in nested
// popups, and one handler entry per distinct handler class. Items and handler
// entries are shared (reference-counted) between the model and whatever shows
// it; the model itself is counted with AddRef/Release so it can travel in a
// window message and be held with ComPtr<MenuModel>.
#include <windows.h>
#include <msxml.h>

#include <memory>
#include <string>
#include <vector>

#include "support/owners.h"

namespace vd::adf {

enum class MenuItemKind { Popup = 1, Command = 2, Separator = 3 };
enum class MenuAction { None = 0, Handler = 1, Url = 2 };

constexpr DWORD MENU_ITEM_PREHANDLER = 1;         // ask the handler for the state before showing
constexpr DWORD MENU_ITEM_SHOW_WHEN_RUNNING = 2;  // shown only while the handler class runs

// One handler class of the model. The object pointer is a cache filled by
// whoever shows the menu and released after each popup.
struct HandlerEntry {
    CLSID clsid{};
    ComPtr<IUnknown> object;
    bool refetch = true;
};
using HandlerEntryPtr = std::shared_ptr<HandlerEntry>;

struct MenuItem;
using MenuItemPtr = std::shared_ptr<MenuItem>;
using MenuItemList = std::vector<MenuItemPtr>;

struct MenuItem {
    MenuItemKind kind = MenuItemKind::Command;
    std::string name;        // merge key: the "path" attribute or path component
    std::string label;       // "text"
    LONG id = 0;             // "id", handed to the handler
    MenuAction action = MenuAction::None;
    std::string actionData;  // handler data, or the link of a url item
    DWORD flags = 0;         // MENU_ITEM_*
    HandlerEntryPtr handler; // may be null: no handler class
    MenuItemList children;   // popups only
};

// Limits that keep a hostile definition from exhausting the agent: deeper
// popups and items beyond the count are skipped.
constexpr int kMaxMenuDepth = 16;
constexpr size_t kMaxItemsPerDefinition = 1024;

class MenuModel {
public:
    // A new empty model with one reference, or null when out of memory.
    static MenuModel* Create();

    ULONG AddRef();
    ULONG Release();

    MenuItemList& items() { return items_; }
    const MenuItemList& items() const { return items_; }
    std::vector<HandlerEntryPtr>& handlers() { return handlers_; }
    const std::vector<HandlerEntryPtr>& handlers() const { return handlers_; }

    // The entry of `clsid`, created and appended when the model has none.
    HandlerEntryPtr HandlerFor(const CLSID& clsid);

private:
    MenuModel() = default;
    ~MenuModel() = default;

    volatile LONG refs_ = 1;
    MenuItemList items_;
    std::vector<HandlerEntryPtr> handlers_;
};

// Adds the menu placements of one definition's root to the model: placements
// under "MENUS" resolved by their "path", items replacing same-label siblings
// (separators always appended), handler entries from the root's or the item's
// own "clsid". Invalid parts are skipped; the rest is still merged.
void MergeDefinition(IXMLElement* root, MenuModel* model);

// The first item of `list` whose name (then: label) equals `key` without
// regard to case; null when none.
MenuItemPtr FindMenuItem(const MenuItemList& list, const std::string& key);

}  // namespace vd::adf
