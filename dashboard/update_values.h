#pragma once
// The update and alert settings the update options dialogs change: protected
// DWORDs under the Agent key's "Update" and "Alert" subkeys, shared with the
// update engine, which reads them at its next run.
#include <windows.h>

namespace vd::dash {

// "Update" "AutoCheckUpd": 0 no automatic checks, 1 automatic checks,
// 2 and 3 automatic checks with background download. 3 when unreadable.
DWORD ReadAutoCheck();
LONG WriteAutoCheck(DWORD value);
// True when the value includes background download.
inline bool HasBackgroundDownload(DWORD autoCheck) { return autoCheck == 2 || autoCheck == 3; }

struct AlertValues {
    DWORD display = 1;        // "DisplaySecurityAlert": 1 show security alerts, 0 do not
    DWORD securitySound = 1;  // "PlaySecurityAlertSound"
    DWORD updateSound = 1;    // "PlayUpdateAlertSound"
};
// The three "Alert" values with their defaults; a display value other than 0
// or 1 is written back as 1 at once.
AlertValues ReadAlertValues();
LONG WriteAlertValues(const AlertValues& values);

}  // namespace vd::dash
