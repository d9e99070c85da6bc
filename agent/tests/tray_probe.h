#pragma once
// Looks at the agent's notification icon from outside, the way a user meets
// it: through the desktop's taskbar ("Shell_TrayWnd"), the pictures in its
// icon cells and their tooltips.
#include <windows.h>

#include <string>
#include <vector>

namespace vd::agent::testing {

// True when the shell holds icon `id` of `owner` (a change request with no
// fields succeeds only for an icon that exists).
bool TrayIconPresent(HWND owner, UINT id);
// Takes icon `id` of `owner` off the taskbar, as a restarting shell does.
bool DeleteTrayIcon(HWND owner, UINT id);

// The pixels of every icon cell of the taskbar, rightmost cell first; empty
// when the desktop shows no taskbar. A shell keeps the icons of programs that
// ended without removing theirs, so a test finds its own icon by change.
using TrayPictures = std::vector<std::vector<COLORREF>>;
TrayPictures CaptureTrayCells();
// Captures until two captures a moment apart agree, so that no icon is
// caught half painted; empty when that did not happen within timeoutMs.
TrayPictures CaptureSettledTrayCells(DWORD timeoutMs);
// The index of the first cell whose picture now differs from `before`; -1
// when none does.
int ChangedTrayCell(const TrayPictures& before);
std::vector<COLORREF> CaptureTrayCell(int cell);

// Rests the mouse on icon cell `cell` and returns the text of the tooltip
// that shows, waiting up to timeoutMs; empty when none showed. The mouse is
// moved back to the middle of the screen afterwards.
std::string HoverTrayCellTooltip(int cell, DWORD timeoutMs);

}  // namespace vd::agent::testing
