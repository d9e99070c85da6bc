/*
 * Finds a skinned dialog by polling a scan of top-level windows, and clicks its controls by
 * posting messages. WaitForSkinnedDialog repeats EnumWindows with MatchDialog until some window
 * matches class, title, control and visibility, or the timeout passes. ClickControl picks the
 * message by the class of the control.
 */
#include "dashboard/tests/skinned_dialogs.h"

#include <string.h>

#include "interfaces/vduilib.h"
#include "support/testing/testkit.h"

namespace vd::dash::testing {

namespace {

struct FindDialog {
    const char* title;
    int control;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM context) {
    auto* find = reinterpret_cast<FindDialog*>(context);
    // Both buffers start empty, so a failed read compares as an empty string; longer names are cut
    // to fit.
    char className[32] = "", title[128] = "";
    GetClassNameA(window, className, sizeof(className));
    GetWindowTextA(window, title, sizeof(title));
    if (strcmp(className, VDUI_DIALOG_CLASS) == 0 && strcmp(title, find->title) == 0 &&
        GetDlgItem(window, find->control) && IsWindowVisible(window)) {
        find->found = window;
        // Returning FALSE stops EnumWindows at the first match; TRUE goes on to the next window.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND WaitForSkinnedDialog(const char* title, int control, DWORD timeoutMs) {
    FindDialog find{title, control, nullptr};
    vd::testing::WaitFor([&] {
        EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&find));
        return find.found != nullptr;
    }, timeoutMs);
    return find.found;
}

void ClickControl(HWND dialog, int control) {
    HWND button = GetDlgItem(dialog, control);
    char className[32] = "";
    GetClassNameA(button, className, sizeof(className));
    // Only the skinned push button class gets the BN_CLICKED command, posted to the dialog.
    if (strcmp(className, VDUI_BUTTON_CLASS) == 0)
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    else
        PostMessageA(button, BM_CLICK, 0, 0);
}

}  // namespace vd::dash::testing
