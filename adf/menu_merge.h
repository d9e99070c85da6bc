#pragma once
// Merging application definitions into the menu: which list a placement's
// items go to, which sibling an item replaces, and the limits that keep a
// hostile definition small. No Windows headers: the definition is read through
// DefinitionElement and handler classes are resolved through HandlerSource,
// so the rules build natively with sanitizers (menu_model.h joins them to the
// XML class and COM class ids).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vd::adf {

enum class MenuItemKind { Popup = 1, Command = 2, Separator = 3 };
enum class MenuAction { None = 0, Handler = 1, Url = 2 };

constexpr uint32_t MENU_ITEM_PREHANDLER = 1;         // ask the handler for the state before showing
constexpr uint32_t MENU_ITEM_SHOW_WHEN_RUNNING = 2;  // shown only while the handler class runs

// One handler class shared by the items that name it. What it holds belongs
// to whoever shows the menu (menu_model.h: the class id and a cached object).
struct HandlerEntry;
using HandlerEntryPtr = std::shared_ptr<HandlerEntry>;

struct MenuItem;
using MenuItemPtr = std::shared_ptr<MenuItem>;
using MenuItemList = std::vector<MenuItemPtr>;

struct MenuItem {
    MenuItemKind kind = MenuItemKind::Command;
    std::string name;        // merge key: the "path" attribute or path component
    std::string label;       // "text"
    int32_t id = 0;          // "id", handed to the handler
    MenuAction action = MenuAction::None;
    std::string actionData;  // handler data, or the link of a url item
    uint32_t flags = 0;      // MENU_ITEM_*
    HandlerEntryPtr handler; // may be null: no handler class
    MenuItemList children;   // popups only
};

// Limits that keep a hostile definition from exhausting the agent: deeper
// popups and items beyond the count are skipped.
constexpr int kMaxMenuDepth = 16;
constexpr size_t kMaxItemsPerDefinition = 1024;

// An element of a definition as the merge reads it.
class DefinitionElement {
public:
    virtual ~DefinitionElement() = default;
    // The tag name; empty for text and comments.
    virtual std::string Tag() const = 0;
    // False (and `value` empty) when the element has no such attribute.
    virtual bool Attribute(const char* name, std::string* value) const = 0;
    virtual std::vector<std::unique_ptr<DefinitionElement>> Children() const = 0;
};

class HandlerSource {
public:
    virtual ~HandlerSource() = default;
    // The shared entry of the class a "clsid" attribute names, created on
    // first use; null when the text names no class.
    virtual HandlerEntryPtr ForClass(const std::string& clsidText) = 0;
};

// Adds the menu placements of one definition's root to `items`: placements
// under "MENUS" resolved by their "path", items replacing same-label siblings
// (separators always appended), handler entries from the root's or the item's
// own "clsid". Invalid parts are skipped; the rest is still merged.
void MergePlacements(const DefinitionElement& root, MenuItemList& items, HandlerSource& handlers);

// The first item of `list` whose name (then: label) equals `key` without
// regard to case; null when none.
MenuItemPtr FindMenuItem(const MenuItemList& list, const std::string& key);

}  // namespace vd::adf
