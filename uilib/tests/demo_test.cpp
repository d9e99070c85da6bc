#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accessible_child.h"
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

// The screen's density as the programs started from now on read it (Wine
// reads it at each process's start), put back when the test ends.
class ScreenDensity {
public:
    explicit ScreenDensity(DWORD dpi) {
        RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, key_.receive(), nullptr);
        DWORD size = sizeof(old_);
        had_ = RegQueryValueExA(key_.get(), "LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) == 0;
        RegSetValueExA(key_.get(), "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
    }
    ~ScreenDensity() {
        if (had_) RegSetValueExA(key_.get(), "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof(old_));
        else RegDeleteValueA(key_.get(), "LogPixels");
    }

private:
    RegKey key_;
    DWORD old_ = 0;
    bool had_ = false;
};

// Each figure of the alert grows with the density: the width asked for,
// the frame and margins around the body, and the link rows (read through
// the accessibility interface, as a screen reader finds them), which stay
// inside the window below the body.
TEST(VdAlertDemo, AlertGrowsWithTheScreenDensity) {
    ComApartment apartment;
    for (const LONG dpi : {96, 120, 144, 192}) {
        SCOPED_TRACE(dpi);
        ScreenDensity density(static_cast<DWORD>(dpi));
        Handle demo = StartProcess("\"" + SuiteDir() + "\\VdAlertDemo.exe\" alert 1 --seconds 60");
        ASSERT_TRUE(demo);
        HWND alert = WaitForWindow(VDUI_ALERT_CLASS, nullptr, 15000);
        ASSERT_NE(nullptr, alert);
        ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(alert) != FALSE; }, 10000));
        const auto scaled = [dpi](LONG value) { return dpi <= 96 ? value : value * dpi / 96; };
        RECT client, bodyOnScreen, body;
        GetClientRect(alert, &client);
        EXPECT_EQ(scaled(220), client.right);
        HWND bodyControl = GetDlgItem(alert, 100);
        ASSERT_NE(nullptr, bodyControl);
        GetWindowRect(bodyControl, &bodyOnScreen);
        body = bodyOnScreen;
        MapWindowPoints(nullptr, alert, reinterpret_cast<POINT*>(&body), 2);
        EXPECT_EQ(scaled(4) + scaled(18), body.left);
        EXPECT_EQ(client.right - scaled(4) - scaled(18), body.right);

        ComPtr<IAccessible> object;
        ASSERT_EQ(S_OK, AccessibleObjectFromWindow(alert, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                   object.receiveVoid()));
        RECT window;
        GetWindowRect(alert, &window);
        LONG previousBottom = bodyOnScreen.bottom;
        for (LONG id = 1; id <= 3; ++id) {
            SCOPED_TRACE(id);
            LONG x = 0, y = 0, w = 0, h = 0;
            ASSERT_EQ(S_OK, object->accLocation(&x, &y, &w, &h, Child(id)));
            EXPECT_GE(h, 16 * dpi / 96);  // the small icon at this density
            EXPECT_GE(y, previousBottom);
            EXPECT_LE(y + h, window.bottom);
            EXPECT_GE(x, window.left + scaled(4) + scaled(18));
            previousBottom = y + h;
        }
        object.reset();
        TerminateProcess(demo.get(), 0);
        WaitForSingleObject(demo.get(), 5000);
    }
}

}  // namespace
}  // namespace vd::testing
