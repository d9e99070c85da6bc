#pragma once
// One showing of the tray popup: the menu filled from the model's items, with
// submenus filled only when first opened, the fixed dashboard and exit
// entries, and the commands of the chosen entry. Main thread only.
#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "adf/menu_model.h"

namespace vd::tray {

// Item state bits, as handlers answer them.
constexpr LONG MENU_STATE_SHOWN = 1;
constexpr LONG MENU_STATE_ENABLED = 2;
constexpr LONG MENU_STATE_CHECKED = 4;
constexpr LONG MENU_STATE_RADIO = 8;

// Command ids of the fixed entries (the agent's window commands).
constexpr UINT kCommandOpenDashboard = 103;
constexpr UINT kCommandExit = 102;
// Command ids of model items start above every window command, so that a long
// menu never makes an item look like the exit or dashboard entry.
constexpr UINT kFirstItemCommand = 1000;

// How an item in a given state is shown; false when it is not shown at all.
struct MenuEntryLook {
    UINT type;
    UINT state;
};
bool LookOfItem(adf::MenuItemKind kind, LONG stateBits, MenuEntryLook* look);

// Labels of the fixed entries, and whether the dashboard entry is left out.
struct FixedEntries {
    std::string openLabel;
    std::string exitLabel;
    bool hideDash = false;
};

class PopupMenu {
public:
    // stateOf answers the state bits of an item (the handler's state query).
    using StateQuery = std::function<LONG(const adf::MenuItem&)>;
    explicit PopupMenu(StateQuery stateOf) : stateOf_(std::move(stateOf)) {}
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Appends the shown items of `items` to `menu`; popups get an empty
    // submenu that FillSubmenu fills when it is opened.
    void Fill(HMENU menu, const adf::MenuItemList& items);
    // The dashboard entry (default, first, with a separator after it) unless
    // hidden, and a separator with the exit entry at the end.
    static void AddFixedEntries(HMENU menu, const FixedEntries& fixed);
    // WM_INITMENUPOPUP: true when the menu was empty (handled); fills it when
    // it is one of this popup's submenus not filled yet.
    bool FillSubmenu(HMENU menu);
    // The item behind a command id TrackPopupMenu returned; null for others.
    adf::MenuItemPtr ItemOfCommand(UINT command) const;

private:
    StateQuery stateOf_;
    adf::MenuItemList commands_;                  // command id = kFirstItemCommand + position
    std::map<HMENU, adf::MenuItemList> pending_;  // submenus not opened yet
};

}  // namespace vd::tray
