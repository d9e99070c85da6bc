#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/owners.h"
#include "support/testing/testkit.h"
#include "interfaces/vduilib.h"

namespace vd::testing {
namespace {

// The installed demo binds the DLL by name, as the suite's programs do; a
// click on its "Close" link (the last of three) ends it.
TEST(VdAlertDemo, ClosesItsAlertFromALinkClickInAnotherProcess) {
    Handle demo = StartProcess("\"" + SuiteDir() + "\\VdAlertDemo.exe\" alert 2 --seconds 60");
    ASSERT_TRUE(demo);
    HWND alert = WaitForWindow(VDUI_ALERT_CLASS, nullptr, 15000);
    ASSERT_NE(nullptr, alert);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(alert) != FALSE; }, 10000));  // laid out and placed
    // The alert may still settle its height after it shows (the body asks for
    // its size): click where the link is now until the demo ends.
    const bool ended = WaitFor([&] {
        RECT client;
        GetClientRect(alert, &client);
        PostMessageA(alert, WM_LBUTTONUP, 0, MAKELPARAM(4 + 18 + 16 + 5 + 3, client.bottom - 10 - 8));
        return WaitForSingleObject(demo.get(), 500) == WAIT_OBJECT_0;
    }, 15000);
    EXPECT_TRUE(ended);
    DWORD code = 1;
    GetExitCodeProcess(demo.get(), &code);
    EXPECT_EQ(0u, code);
    if (WaitForSingleObject(demo.get(), 0) != WAIT_OBJECT_0) TerminateProcess(demo.get(), 1);
}

}  // namespace
}  // namespace vd::testing
