#pragma once
// Looks at the agent's notification icon from outside, the way a user meets
// it: through the desktop's taskbar (the rightmost icon cell of
// "Shell_TrayWnd"), its pixels and its tooltip.
#include <windows.h>

#include <string>
#include <vector>

namespace vd::agent::testing {

// True when the shell holds icon `id` of `owner` (a change request with no
// fields succeeds only for an icon that exists).
bool TrayIconPresent(HWND owner, UINT id);
// Takes icon `id` of `owner` off the taskbar, as a restarting shell does.
bool DeleteTrayIcon(HWND owner, UINT id);

// The pixels of the rightmost icon cell of the taskbar; empty when the
// desktop shows no taskbar.
std::vector<COLORREF> CaptureTrayIconCell();

// Rests the mouse on the rightmost icon and returns the text of the tooltip
// that shows, waiting up to timeoutMs; empty when none showed. The mouse is
// moved back to the middle of the screen afterwards.
std::string HoverTrayIconTooltip(DWORD timeoutMs);

}  // namespace vd::agent::testing
