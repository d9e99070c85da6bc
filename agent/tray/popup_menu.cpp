#include "popup_menu.h"

namespace vd::tray {

bool LookOfItem(adf::MenuItemKind kind, LONG stateBits, MenuEntryLook* look) {
    if (!(stateBits & MENU_STATE_SHOWN)) return false;
    if (kind == adf::MenuItemKind::Separator) {
        *look = {MFT_SEPARATOR, MFS_DISABLED | MFS_GRAYED};
        return true;
    }
    look->type = MFT_STRING | ((stateBits & MENU_STATE_RADIO) ? MFT_RADIOCHECK : 0);
    look->state = (stateBits & MENU_STATE_ENABLED) ? MFS_ENABLED : (MFS_DISABLED | MFS_GRAYED);
    if (stateBits & (MENU_STATE_CHECKED | MENU_STATE_RADIO)) look->state |= MFS_CHECKED;
    return true;
}

void PopupMenu::Fill(HMENU menu, const adf::MenuItemList& items) {
    for (const adf::MenuItemPtr& item : items) {
        MenuEntryLook look;
        if (!LookOfItem(item->kind, stateOf_(*item), &look)) continue;
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE | MIIM_DATA;
        info.fType = look.type;
        info.fState = look.state;
        info.dwItemData = reinterpret_cast<ULONG_PTR>(item.get());
        if (item->kind != adf::MenuItemKind::Separator)
            info.dwTypeData = const_cast<char*>(item->label.c_str());
        if (item->kind == adf::MenuItemKind::Popup) {
            HMENU submenu = CreatePopupMenu();
            if (!submenu) continue;  // nothing is shown for a submenu that cannot be made
            info.fMask |= MIIM_SUBMENU;
            info.hSubMenu = submenu;
            pending_[submenu] = item->children;
        }
        info.wID = kFirstItemCommand + UINT(commands_.size());
        commands_.push_back(item);
        InsertMenuItemA(menu, GetMenuItemCount(menu), TRUE, &info);
    }
}

void PopupMenu::AddFixedEntries(HMENU menu, const FixedEntries& fixed) {
    if (!fixed.hideDash) {
        InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING, kCommandOpenDashboard, fixed.openLabel.c_str());
        InsertMenuA(menu, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        SetMenuDefaultItem(menu, kCommandOpenDashboard, FALSE);
    }
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kCommandExit, fixed.exitLabel.c_str());
}

bool PopupMenu::FillSubmenu(HMENU menu) {
    if (GetMenuItemCount(menu) != 0) return false;
    auto found = pending_.find(menu);
    if (found != pending_.end()) {
        const adf::MenuItemList items = std::move(found->second);
        pending_.erase(found);
        Fill(menu, items);
    }
    return true;
}

adf::MenuItemPtr PopupMenu::ItemOfCommand(UINT command) const {
    if (command < kFirstItemCommand || command - kFirstItemCommand >= commands_.size()) return nullptr;
    return commands_[command - kFirstItemCommand];
}

}  // namespace vd::tray
