#pragma once
// Process-wide facts of VduiLib.dll and the registration steps InitVduilib
// runs in order.
#include <windows.h>

#include <string>

namespace vd::ui {

HINSTANCE Module();

DWORD RegisterAlertClass();
DWORD RegisterRichEditClass();
void UnregisterAlertClasses();
bool RegisterSkinDialogClass();
bool RegisterSkinButtonClass();
bool RegisterAnimationClass();
void UnregisterSkinClasses();

// Every user-interface font: Arial-style family rules, height from points at
// the device context's pixels per logical inch (the screen's when dc is null).
HFONT CreateUiFont(HDC dc, int points, int weight, const char* face = "Arial");

}  // namespace vd::ui
