#pragma once
/* The agent's welcome wizard and the page dialogs applications supply for it
 * (each in a DLL of its own, registered under "WoW" of the application's key).
 *
 * A page is created from its template as a child of the wizard window. When
 * it becomes the current page it is sent WM_VDWOW_PAGE_SHOWN with wParam
 * VDWOW_HAS_PREVIOUS and/or VDWOW_HAS_NEXT (lParam 0). From its own thread a
 * page may send WM_VDWOW_BUTTON_RECTS to the wizard window (its parent) with
 * lParam pointing to RECT[2]: the wizard fills the forward button's and the
 * back button's rectangles in its client coordinates and returns 0; it
 * returns 1 and writes nothing when lParam is null, the buttons do not exist,
 * or the message was posted or comes from another thread. */
#include <windows.h>

#define VDWOW_WINDOW_CLASS "{4749A00F-72D2-4a6f-9E83-5EFCF36C2396}"

#define WM_VDWOW_FINISHED 8024      /* the wizard's own end message (a thread message) */
#define WM_VDWOW_PAGE_SHOWN 8025
#define WM_VDWOW_BUTTON_RECTS 8026

#define VDWOW_HAS_PREVIOUS 0x00000001
#define VDWOW_HAS_NEXT 0x00010000

/* The wizard's buttons (skinned "VdXpBtn" buttons). */
#define VDWOW_BUTTON_FINISH 5
#define VDWOW_BUTTON_NEXT 6
#define VDWOW_BUTTON_BACK 7
