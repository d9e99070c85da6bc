#pragma once
// Menus as text, for comparing what a menu shows with what a test expects.
#include <windows.h>

#include <string>

namespace vd::testing {

// One entry per line: "-" for a separator, else the label with "!" when
// disabled, "*" when checked, "o" for a radio mark, "D" when default and ">"
// for a submenu.
inline std::string DescribeMenu(HMENU menu) {
    std::string text;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char label[128] = "";
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE | MIIM_TYPE | MIIM_SUBMENU;
        info.dwTypeData = label;
        info.cch = sizeof label;
        GetMenuItemInfoA(menu, UINT(i), TRUE, &info);
        if (!text.empty()) text += ";";
        if (info.fType & MFT_SEPARATOR) {
            text += "-";
            continue;
        }
        text += label;
        if (info.fState & MFS_DISABLED) text += "!";
        if (info.fState & MFS_CHECKED) text += "*";
        if (info.fType & MFT_RADIOCHECK) text += "o";
        if (info.fState & MFS_DEFAULT) text += "D";
        if (info.hSubMenu) text += ">";
    }
    return text;
}

struct OwnedMenu {
    HMENU handle = CreatePopupMenu();
    OwnedMenu() = default;
    OwnedMenu(const OwnedMenu&) = delete;
    OwnedMenu& operator=(const OwnedMenu&) = delete;
    ~OwnedMenu() { DestroyMenu(handle); }
};

}  // namespace vd::testing
