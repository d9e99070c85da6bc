#pragma once
// The update window's side of a presentation, in-process: the resource
// module and VduiLib as the engine loads them, answers made from text, and
// clicks on an alert window's links.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interfaces/vduilib.h"
#include "support/owners.h"
#include "support/resource_module.h"
#include "support/testing/registry_fixture.h"
#include "support/testing/testkit.h"
#include "update/engine/presentation.h"
#include "update/inet_response.h"
#include "update/server_answer.h"

namespace vd::testing {

// How many presentations ended (the engine's EndPresentation, counted here).
extern int g_presentationsEnded;

// An alert answer (with `update`, an update answer) read from its text as the checks read it.
inline AnswerValue Answer(const std::string& text, bool update = false) {
    InetResponse* response = nullptr;
    InetResponse::Create(strdup(text.c_str()), &response);
    ComPtr<InetResponse> owner(response);
    return std::make_shared<const ServerAnswer>(update ? ReadUpdateAnswer(*response) : ReadAlertAnswer(*response));
}

inline void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Link rows are 16 pixels (the small icon) and 2 apart, the last ending 10
// pixels above the client's bottom; the text starts right of the icon.
inline void ClickLink(HWND alert, int link, int count) {
    RECT client;
    GetClientRect(alert, &client);
    const int bottom = client.bottom - 10 - 18 * (count - 1 - link);
    const LPARAM at = MAKELPARAM(4 + 18 + 16 + 5 + 3, bottom - 8);
    PostMessageA(alert, WM_MOUSEMOVE, 0, at);
    PostMessageA(alert, WM_LBUTTONUP, 0, at);
}

// The alert's body text (its rich edit child).
inline std::string AlertBody(HWND alert) {
    char text[2048] = "";
    HWND body = FindWindowExA(alert, nullptr, VDUI_RICHEDIT_CLASS, nullptr);
    if (body) SendMessageA(body, WM_GETTEXT, sizeof(text), LPARAM(text));
    return text;
}

class PresentationTest : public SuiteRegistryTest {
protected:
    void SetUp() override {
        SuiteRegistryTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(apartment_.result()));
        ASSERT_TRUE(resources_.LoadNextToProgram(nullptr, true)) << "BnRes.dll beside the test";
        vduilib_.reset(LoadLibraryA((BinDir() + "\\VduiLib.dll").c_str()));
        ASSERT_TRUE(vduilib_);
        auto init = reinterpret_cast<PFN_InitVduilib>(reinterpret_cast<void*>(GetProcAddress(vduilib_.get(), "InitVduilib")));
        ASSERT_TRUE(init && init() == 0);
        context_.resources = &resources_;
        context_.config = nullptr;
        context_.showAlertWindowEx = reinterpret_cast<PFN_ShowAlertWindowEx>(
            reinterpret_cast<void*>(GetProcAddress(vduilib_.get(), "ShowAlertWindowEx")));
        context_.showAlertWindow = reinterpret_cast<PFN_ShowAlertWindow>(
            reinterpret_cast<void*>(GetProcAddress(vduilib_.get(), "ShowAlertWindow")));
        g_presentationsEnded = 0;
    }
    void TearDown() override {
        while (HWND alert = FindWindowA(VDUI_ALERT_CLASS, nullptr)) DestroyWindow(alert);
        Pump();
        SuiteRegistryTest::TearDown();
    }

    PresentationState Present(PresentationKind kind, const std::string& answer, const char* service = "") {
        PresentationRequest request;
        request.kind = kind;
        request.answer = Answer(answer, kind == PresentationKind::UpdateAlert || kind == PresentationKind::ManualUpdate);
        request.serviceName = service;
        return PresentPingResult(context_, request);
    }

    static bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
        return WaitFor([&] { Pump(); return done(); }, timeoutMs, 10);
    }

    ComApartment apartment_;
    ResourceModule resources_;
    Library vduilib_;
    PresentationContext context_;
};

}  // namespace vd::testing
