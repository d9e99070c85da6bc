#pragma once
// Finding and clicking the dashboard's skinned dialogs from a test, in this
// process or another.
#include <windows.h>

namespace vd::dash::testing {

// A visible skinned dialog ("VdXpDlg") with this title that has `control`,
// waiting up to timeoutMs; null when none came.
HWND WaitForSkinnedDialog(const char* title, int control, DWORD timeoutMs);

// Clicks a control: radio buttons and check boxes take BM_CLICK; a skinned
// push button lets go of a click when the pointer is elsewhere, so it gets
// its command instead.
void ClickControl(HWND dialog, int control);

}  // namespace vd::dash::testing
