#pragma once
// The update window: a modeless skinned dialog (template 7007) that shows
// the progress and the outcome of a check in manual mode, stays hidden in
// schedule mode, and receives the ping thread's requests.
#include <windows.h>

namespace vd {

// The creation parameter is the engine's CServerPing.
INT_PTR CALLBACK UpdateWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vd
