#include "tray_probe.h"

#include <shellapi.h>

#include "owners.h"
#include "testkit.h"

namespace vd::agent::testing {

namespace {

// The taskbar draws each icon in a cell of the small icon size plus a
// two-pixel border on each side.
constexpr int kCellBorder = 2;

bool RightmostIconCell(RECT* cell) {
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    if (!taskbar || !IsWindowVisible(taskbar)) return false;
    RECT client;
    GetClientRect(taskbar, &client);
    MapWindowPoints(taskbar, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const int width = GetSystemMetrics(SM_CXSMICON) + 2 * kCellBorder;
    *cell = {client.right - width, client.top, client.right, client.bottom};
    return true;
}

void MoveMouseTo(int x, int y) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(input));
}

struct TooltipSearch {
    std::string text;
};

BOOL CALLBACK ReadShownTooltip(HWND window, LPARAM context) {
    char className[64] = "";
    GetClassNameA(window, className, sizeof(className));
    if (lstrcmpiA(className, "tooltips_class32") != 0 || !IsWindowVisible(window)) return TRUE;
    // The system carries WM_GETTEXT across processes; GetWindowText would
    // only read the caption.
    char text[512] = "";
    DWORD_PTR length = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                        &length);
    if (!text[0]) return TRUE;
    reinterpret_cast<TooltipSearch*>(context)->text = text;
    return FALSE;
}

// A request that names the icon and changes none of its fields.
bool NotifyIcon(DWORD request, HWND owner, UINT id) {
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof(data);
    data.hWnd = owner;
    data.uID = id;
    return Shell_NotifyIconA(request, &data) != FALSE;
}

}  // namespace

bool TrayIconPresent(HWND owner, UINT id) { return NotifyIcon(NIM_MODIFY, owner, id); }

bool DeleteTrayIcon(HWND owner, UINT id) { return NotifyIcon(NIM_DELETE, owner, id); }

std::vector<COLORREF> CaptureTrayIconCell() {
    RECT cell;
    if (!RightmostIconCell(&cell)) return {};
    WindowDc screen(nullptr);
    std::vector<COLORREF> pixels;
    for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = cell.left; x < cell.right; ++x) pixels.push_back(GetPixel(screen.get(), x, y));
    return pixels;
}

std::string HoverTrayIconTooltip(DWORD timeoutMs) {
    RECT cell;
    if (!RightmostIconCell(&cell)) return {};
    const int x = (cell.left + cell.right) / 2, y = (cell.top + cell.bottom) / 2;
    TooltipSearch search;
    int nudge = 0;
    vd::testing::WaitFor([&] {
        // The tooltip shows after the mouse has rested on the icon; a new
        // small move now and then starts its timer again if a move was lost.
        MoveMouseTo(x - (nudge++ % 2), y);
        return vd::testing::WaitFor([&] {
            EnumWindows(ReadShownTooltip, reinterpret_cast<LPARAM>(&search));
            return !search.text.empty();
        }, 1500, 100);
    }, timeoutMs, 0);
    MoveMouseTo(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);
    return search.text;
}

}  // namespace vd::agent::testing
