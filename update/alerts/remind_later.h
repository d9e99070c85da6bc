#pragma once
// The remind-me-later dialog (template 7006 of the resource module): the
// user picks when the update alert comes back; OK stores the minutes as
// "RemindLater". At most one is open; it runs modally on the caller's thread.
#include <windows.h>

#include "update/engine/presentation.h"

namespace vd::alerts {

constexpr WORD kRemindLaterTemplate = 7006;
constexpr int kRemindChoiceList = 5101;

// IDOK (1) with "RemindLater" written, IDCANCEL (2), or 0 when the dialog
// could not be shown.
INT_PTR ShowRemindLaterDialog(const PresentationContext& context);

// While the dialog or the no-connection message is up, link clicks only
// bring the dialog forward.
bool RemindLaterGuardSet();
void BringRemindLaterForward();

// Sets the guard for a scope (the no-connection message).
class RemindLaterGuard {
public:
    RemindLaterGuard();
    ~RemindLaterGuard();
    RemindLaterGuard(const RemindLaterGuard&) = delete;
    RemindLaterGuard& operator=(const RemindLaterGuard&) = delete;
};

}  // namespace vd::alerts
