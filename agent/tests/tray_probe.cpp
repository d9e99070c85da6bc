#include "tray_probe.h"

#include <shellapi.h>

#include <algorithm>

#include "support/owners.h"
#include "support/testing/testkit.h"

namespace vd::agent::testing {

namespace {

// The taskbar draws its icons from its right end leftwards, each in a cell of
// the small icon size plus a two-pixel border on each side.
constexpr int kCellBorder = 2;

BOOL CALLBACK FindButtonsEnd(HWND child, LPARAM end) {
    char className[16] = "";
    GetClassNameA(child, className, sizeof(className));
    RECT button;
    if (lstrcmpiA(className, "Button") == 0 && IsWindowVisible(child) && GetWindowRect(child, &button))
        *reinterpret_cast<LONG*>(end) = std::max(*reinterpret_cast<LONG*>(end), button.right);
    return TRUE;
}

// The screen rectangles of the cells between the taskbar's last button (the
// start button and the window buttons) and its right end.
std::vector<RECT> TrayCells() {
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    RECT bar;
    if (!taskbar || !IsWindowVisible(taskbar) || !GetClientRect(taskbar, &bar)) return {};
    MapWindowPoints(taskbar, nullptr, reinterpret_cast<POINT*>(&bar), 2);
    LONG buttonsEnd = bar.left;
    EnumChildWindows(taskbar, FindButtonsEnd, reinterpret_cast<LPARAM>(&buttonsEnd));
    const int width = GetSystemMetrics(SM_CXSMICON) + 2 * kCellBorder;
    std::vector<RECT> cells;
    for (LONG right = bar.right; right - width >= buttonsEnd; right -= width)
        cells.push_back({right - width, bar.top, right, bar.bottom});
    return cells;
}

std::vector<COLORREF> CaptureScreen(const RECT& area) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    WindowDc screen(nullptr);
    MemoryDc memory(CreateCompatibleDC(screen.get()));
    GdiObject bitmap(CreateCompatibleBitmap(screen.get(), width, height));
    if (!memory || !bitmap) return {};
    {
        SelectedObject selected(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, width, height, screen.get(), area.left, area.top, SRCCOPY);
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<COLORREF> pixels(size_t(width) * height);
    if (!GetDIBits(memory.get(), static_cast<HBITMAP>(bitmap.get()), 0, height, pixels.data(), &info,
                   DIB_RGB_COLORS))
        return {};
    return pixels;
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

TrayPictures CaptureTrayCells() {
    TrayPictures pictures;
    for (const RECT& cell : TrayCells()) pictures.push_back(CaptureScreen(cell));
    return pictures;
}

std::vector<COLORREF> CaptureTrayCell(int cell) {
    const std::vector<RECT> cells = TrayCells();
    return cell >= 0 && size_t(cell) < cells.size() ? CaptureScreen(cells[cell]) : std::vector<COLORREF>();
}

TrayPictures CaptureSettledTrayCells(DWORD timeoutMs) {
    TrayPictures last, now;
    const bool settled = vd::testing::WaitFor([&] {
        last = std::move(now);
        Sleep(200);
        now = CaptureTrayCells();
        return !now.empty() && now == last;
    }, timeoutMs, 0);
    return settled ? now : TrayPictures();
}

int ChangedTrayCell(const TrayPictures& before) {
    const TrayPictures now = CaptureTrayCells();
    for (size_t cell = 0; cell < now.size() && cell < before.size(); ++cell)
        if (now[cell] != before[cell]) return int(cell);
    return -1;
}

std::string HoverTrayCellTooltip(int cell, DWORD timeoutMs) {
    const std::vector<RECT> cells = TrayCells();
    if (cell < 0 || size_t(cell) >= cells.size()) return {};
    const int x = (cells[cell].left + cells[cell].right) / 2, y = (cells[cell].top + cells[cell].bottom) / 2;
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
