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
// `dpi` (the density of the window it is drawn in, vd::WindowDpi).
HFONT CreateUiFont(int dpi, int points, int weight, const char* face = "Arial");

}  // namespace vd::ui
