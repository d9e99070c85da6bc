#pragma once
// The automatic-update settings and the alert options, opened from the
// update options dialog on its thread. Each holds one busy count while open.
#include <windows.h>

#include <string>

namespace vd::dash {

class UpdateOptionsController;

// Sets a skinned dialog's header text (the short skin record, 16 points).
void SetDialogHeader(HWND dialog, const std::string& text);

// Shows the automatic-update settings over `owner`; on OK writes a changed
// "AutoCheckUpd" and, when background download was switched off, hands the
// update manager its queue back.
void RunUpdateSettings(UpdateOptionsController& controller, HWND owner);

}  // namespace vd::dash
