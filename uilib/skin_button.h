#pragma once
// The skinned push button's drawing, shared with the skinned dialog, which
// draws its owner-drawn buttons through it.
#include <windows.h>

namespace vd::ui {

// Draws the button of `item` if it is a skinned button; false otherwise.
bool DrawSkinButtonItem(const DRAWITEMSTRUCT* item);

}  // namespace vd::ui
