#pragma once
// VduiLib.dll as the suite's programs use it: loaded by name from the build's
// bin folder, exports bound by name, classes registered once.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/owners.h"
#include "support/testing/testkit.h"
#include "interfaces/vduilib.h"

namespace vd::testing {

class UiLibTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dll_ = LoadLibraryA((BinDir() + "\\VduiLib.dll").c_str());
        if (!dll_) return;
        init_ = reinterpret_cast<PFN_InitVduilib>(reinterpret_cast<void*>(GetProcAddress(dll_, "InitVduilib")));
        show_ = reinterpret_cast<PFN_ShowAlertWindow>(reinterpret_cast<void*>(GetProcAddress(dll_, "ShowAlertWindow")));
        showEx_ = reinterpret_cast<PFN_ShowAlertWindowEx>(reinterpret_cast<void*>(GetProcAddress(dll_, "ShowAlertWindowEx")));
    }

    void SetUp() override {
        ASSERT_NE(nullptr, dll_);
        ASSERT_NE(nullptr, init_);
        ASSERT_NE(nullptr, show_);
        ASSERT_NE(nullptr, showEx_);
        ASSERT_EQ(0u, init_());
    }

    void TearDown() override {
        while (HWND alert = FindWindowA(VDUI_ALERT_CLASS, nullptr)) DestroyWindow(alert);
        Pump();
    }

    // Dispatches what is queued for this thread's windows.
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    static bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
        return WaitFor([&] { Pump(); return done(); }, timeoutMs, 10);
    }

    static HMODULE dll_;
    static PFN_InitVduilib init_;
    static PFN_ShowAlertWindow show_;
    static PFN_ShowAlertWindowEx showEx_;
};

}  // namespace vd::testing
