#pragma once
// The previous agent's window as the tests stand it in: a top-level window
// whose class name and title are both kOldAgentWindow, ended by
// kOldAgentQuitMessage (the test descriptions' [ShutDown] MSG).
#include <windows.h>

namespace vd::legacy::testing {

constexpr char kOldAgentWindow[] = "VdOldAgentTestWindow";
constexpr UINT kOldAgentQuitMessage = WM_APP + 0x50;  // 32848

}  // namespace vd::legacy::testing
