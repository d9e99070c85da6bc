#pragma once
// Drawing at any screen density: every window's sizes are written for 96
// pixels per logical inch and scaled to the density of the window showing
// them, so 96 stays exactly as written. Header only: the UI library, which
// links nothing of the suite, uses it too.
#include <windows.h>

#include "support/message_origin.h"
#include "support/owners.h"
#include "support/system_function.h"

// Declared by the headers only for Windows 7 and later; older systems never send it.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace vd {

constexpr int kBaseDpi = 96;

// A 96-dpi figure (pixels, margins, clamps) at `dpi`.
inline int Scale(int value, int dpi) { return dpi == kBaseDpi ? value : MulDiv(value, dpi, kBaseDpi); }

// The font height (negative: the character height) of a size in points.
inline int FontHeightOfPoints(int points, int dpi) { return -MulDiv(points, dpi, 72); }

// The screen's density as the system reports it to this process.
inline int ScreenDpi() {
    WindowDc screen(nullptr);
    const int dpi = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : kBaseDpi;
}

// The density `window` is shown at: its monitor's where the system tracks one
// per window, else the screen's. A null window gives the screen's.
inline int WindowDpi(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto forWindow = SystemFunctionAs<GetDpiForWindowFunction>("user32.dll", "GetDpiForWindow");
    if (window && forWindow)
        if (const UINT dpi = forWindow(window)) return static_cast<int>(dpi);
    return ScreenDpi();
}

// A system metric (icon sizes, frames) at `dpi`, where the system can give
// one for another density than its own; else the system's.
inline int SystemMetricForDpi(int index, int dpi) {
    using MetricFunction = int(WINAPI*)(int, UINT);
    static const auto forDpi = SystemFunctionAs<MetricFunction>("user32.dll", "GetSystemMetricsForDpi");
    return forDpi ? forDpi(index, static_cast<UINT>(dpi)) : GetSystemMetrics(index);
}

// Declares the process aware of the screen's density, so the system neither
// stretches its windows into a blur nor tells it 96 while the text is larger:
// per monitor where the system offers it, else for the whole system. Called
// first thing by each program that shows windows; false when no way was
// offered (the system is older than density scaling, nothing to declare).
inline bool DeclareDpiAwareness() {
    using ContextFunction = BOOL(WINAPI*)(HANDLE);
    using AwarenessFunction = HRESULT(WINAPI*)(int);
    using AwareFunction = BOOL(WINAPI*)();
    const HANDLE perMonitorV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
    const int perMonitor = 2;
    if (auto context = SystemFunctionAs<ContextFunction>("user32.dll", "SetProcessDpiAwarenessContext"))
        if (context(perMonitorV2)) return true;
    if (auto awareness = SystemFunctionAs<AwarenessFunction>("shcore.dll", "SetProcessDpiAwareness"))
        if (SUCCEEDED(awareness(perMonitor))) return true;
    if (auto aware = SystemFunctionAs<AwareFunction>("user32.dll", "SetProcessDPIAware")) return aware() != FALSE;
    return false;
}

// What a WM_DPICHANGED asks: the window's new density and, when the system
// suggested one, the window rectangle to take at it.
struct DpiChange {
    int dpi = kBaseDpi;
    bool placeGiven = false;
    RECT place = {};
};

// Reads a WM_DPICHANGED that `window`'s procedure received. Any process may
// send one: a density no display offers (below 96 or above 480, 500%) is
// refused (false), and the suggested rectangle, an address, is read only
// when the window's own thread sent the message (the system does, as it
// moves the window); otherwise the window keeps its place and grows from it.
inline bool ReadDpiChange(HWND window, WPARAM wParam, LPARAM lParam, DpiChange* change) {
    constexpr int kMaxDpi = 480;
    const int dpi = HIWORD(wParam);
    if (dpi < kBaseDpi || dpi > kMaxDpi) return false;
    change->dpi = dpi;
    change->placeGiven = lParam && SentByOwnThread(window, WM_DPICHANGED, wParam);
    if (change->placeGiven) change->place = *reinterpret_cast<const RECT*>(lParam);
    return true;
}

// Moves `window` to the rectangle the change suggested, else keeps its top
// left corner; `width` x `height` is its size at the new density.
inline void TakeDpiPlace(HWND window, const DpiChange& change, int width, int height) {
    RECT now = {};
    GetWindowRect(window, &now);
    const POINT at = change.placeGiven ? POINT{change.place.left, change.place.top} : POINT{now.left, now.top};
    SetWindowPos(window, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Copies `bitmap` (its natural size) into the width x height box at (x, y):
// 1:1 when the sizes agree, else smoothed, so pictures drawn for 96 dpi
// grow with the text instead of standing small beside it.
inline void DrawBitmapScaled(HDC dc, HGDIOBJ bitmap, int x, int y, int width, int height) {
    BITMAP bm;
    if (!bitmap || !GetObjectA(bitmap, sizeof(bm), &bm)) return;
    MemoryDc source(CreateCompatibleDC(dc));
    if (!source) return;
    SelectedObject pick(source.get(), bitmap);
    if (width == bm.bmWidth && height == bm.bmHeight) {
        BitBlt(dc, x, y, width, height, source.get(), 0, 0, SRCCOPY);
        return;
    }
    const int mode = SetStretchBltMode(dc, HALFTONE);
    POINT origin;
    SetBrushOrgEx(dc, 0, 0, &origin);  // HALFTONE needs it reset after the mode is set
    StretchBlt(dc, x, y, width, height, source.get(), 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
    SetStretchBltMode(dc, mode);
}

}  // namespace vd
