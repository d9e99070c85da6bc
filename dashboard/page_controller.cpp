/*
 * Drives the dashboard page through one HTML host object. Start advises the event sink, creates
 * the scripting object and registers it with the host as VDDASHBOARD. Show then creates the host
 * window on first use, brings it forward and navigates it to the tab's URL. Stop releases the
 * host, sink and object.
 */
#include "dashboard/page_controller.h"

#include "dashboard/command_line.h"
#include "dashboard/dashboard_app.h"
#include "dashboard/dashboard_object.h"
#include "dashboard/host_event_sink.h"
#include "dashboard/html_host.h"
#include "interfaces/html_host.h"
#include "support/wide_text.h"

namespace vd::dash {

namespace {

constexpr DWORD kNoHost = 1;
constexpr DWORD kTitleMessage = 1;

HRESULT SetOn(IVgHtmlHost* host, LONG option) {
    VARIANT on;
    VariantInit(&on);
    V_VT(&on) = VT_BOOL;
    V_BOOL(&on) = VARIANT_TRUE;
    return host->SetOption(option, on);
}

// Success codes such as S_FALSE become 0; a failing HRESULT is returned as its DWORD bits.
DWORD ErrorOf(HRESULT hr) { return SUCCEEDED(hr) ? 0 : DWORD(hr); }

}  // namespace

DashboardPageController::DashboardPageController(DashboardApp& app)
    : CommandController(WM_DASH_HOST_EVENT, DASH_CMD_START), app_(app) {}

DashboardPageController::~DashboardPageController() { Stop(); }

// Advise is the first call, so it is retried with the host creation when the host was ending; a
// zero cookie counts as failure like a failed call.
DWORD DashboardPageController::Start() {
    sink_.reset(CreateHostEventSink(app_, DASH_CMD_START));
    if (!sink_ ||
        FAILED(CreateHtmlHost(&host_, [this](IVgHtmlHost* fresh) { return fresh->Advise(sink_.get(), &cookie_); })) ||
        !cookie_)
        return kNoHost;
    // The poster captures a pointer to the app, not the controller, so ShowUpdateUI posts through
    // the app's queue.
    DashboardApp* app = &app_;
    const DWORD created = CreateDashboardObject(
        app_.programPath().c_str(), [app](const DashboardCommand& command) { app->PostCommand(command); },
        dashboard_.receive());
    if (created) return created;
    VARIANT object;
    VariantInit(&object);
    if (FAILED(dashboard_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&V_DISPATCH(&object)))))
        return DASH_ERR_NO_INTERFACE;
    V_VT(&object) = VT_DISPATCH;
    Bstr name(SysAllocString(L"VDDASHBOARD"));
    const HRESULT added = name ? host_->AddObject(name.get(), object) : E_OUTOFMEMORY;
    // AddObject got a copy of the VARIANT, so clearing it drops the reference QueryInterface put
    // there.
    VariantClear(&object);
    return ErrorOf(added);
}

// currentTab_ is -1 until a window exists, so the first Show creates it and later ones only
// activate and navigate.
DWORD DashboardPageController::Show(LONG tab) {
    if (tab == currentTab_) return Activate();
    const std::string url = PageUrl(app_.programDir(), kDashboardPage, TabWord(tab));
    const PageWindowInfo page = app_.PageWindow(kDashboardPage);
    if (currentTab_ == -1) {
        const DWORD created = CreatePageWindow(app_.Message(kTitleMessage).c_str(), page);
        if (created) return created;
    }
    const DWORD activated = Activate();
    if (activated) return activated;
    const DWORD navigated = Navigate(url);
    // The tab is recorded only after navigation succeeds, so a failed navigation is tried again on
    // the next Show of that tab.
    if (!navigated) currentTab_ = tab;
    return navigated;
}

DWORD DashboardPageController::CreatePageWindow(const char* title, const PageWindowInfo& page) {
    HRESULT hr = SetOn(host_.get(), html_host::kOptionNoContextMenu);
    if (SUCCEEDED(hr) && page.showOption2) hr = SetOn(host_.get(), html_host::kOptionScrollBars);
    Bstr base(SysAllocString(Widen(app_.programPath().c_str()).c_str()));
    if (SUCCEEDED(hr)) hr = base ? host_->SetBaseDirectory(base.get(), 0) : E_OUTOFMEMORY;
    if (FAILED(hr)) return ErrorOf(hr);
    // The page size is client area, so borders and caption are added; for example 600×400 with
    // 1-pixel borders and an 18-pixel caption gives a 602×420 window.
    const LONG width = page.width + 2 * GetSystemMetrics(SM_CXBORDER);
    const LONG height = page.height + 2 * GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION);
    DWORD style = WS_POPUP | WS_CAPTION;
    if (page.sysMenu) style |= WS_SYSMENU | WS_MINIMIZEBOX;
    Bstr titleText(SysAllocString(Widen(title).c_str()));
    VARIANT extra;
    VariantInit(&extra);
    return ErrorOf(host_->CreateDialogWindow(0, titleText.get(), style, page.x, page.y, width, height, extra));
}

DWORD DashboardPageController::Activate() {
    // Only exactly S_OK counts; S_FALSE or a missing host yields kNoHost.
    return host_ && host_->ActivateWindow() == S_OK ? 0 : kNoHost;
}

DWORD DashboardPageController::Navigate(const std::string& url) {
    Bstr address(SysAllocString(Widen(url.c_str()).c_str()));
    if (!address) return DASH_ERR_NO_MEMORY;
    return ErrorOf(host_->Navigate(address.get()));
}

DWORD DashboardPageController::OnFinished(DWORD_PTR) { return 0; }

DWORD DashboardPageController::Stop() {
    // The host's second method is never called: the sink goes with the host's window.
    cookie_ = 0;
    // The host goes before the sink and the scripting object it was given.
    host_.reset();
    sink_.reset();
    dashboard_.reset();
    return 0;
}

}  // namespace vd::dash
