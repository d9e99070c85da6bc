#include "update/alerts/page_presentation.h"

#include <shellapi.h>
#include <shlwapi.h>

#include "interfaces/html_host.h"
#include "interfaces/suite_classes.h"
#include "support/owners.h"
#include "support/system_function.h"
#include "support/resource_module.h"
#include "support/wide_text.h"
#include "update/alerts/alert_rules.h"
#include "update/queue_fill.h"
#include "update/update_config.h"
#include "update/update_log.h"
#include "vghtml.h"

namespace vd::alerts {

namespace {

constexpr DWORD kProductNameId = 1;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

RECT WorkArea() {
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// The engine ignores what the host tells; the sink only has to exist.
class IgnoringSink final : public IVgHtmlHostEvents {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IVgHtmlHostEvents)) return E_NOINTERFACE;
        *out = static_cast<IVgHtmlHostEvents*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE WindowEnded(VARIANT, VARIANT) override { return S_OK; }

private:
    LONG refs_ = 1;
};

VARIANT TrueVariant() {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    return value;
}

Bstr WideBstr(const std::string& text) { return Bstr(SysAllocString(Widen(text.c_str()).c_str())); }

// Double-byte Windows 9x systems find the browser through the association of
// the address's scheme instead of handing the address to the shell.
bool NeedsAssociationLookup() {
    if (!(GetVersion() & 0x80000000u)) return false;
    CPINFO info = {};
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1;
}

int StartBrowserByAssociation(const std::string& url) {
    UpdateLogLine("Calling FindAssociation and ShellExecute on URL directly.");
    const std::string scheme = url.substr(0, url.find(':'));
    // The shell's utility library of Internet Explorer 5: older systems
    // have no association lookup, and the browser is then not started.
    using AssocQueryString = HRESULT(WINAPI*)(ASSOCF, ASSOCSTR, LPCSTR, LPCSTR, LPSTR, DWORD*);
    static const auto assocQueryString = SystemFunctionAs<AssocQueryString>("shlwapi.dll", "AssocQueryStringA");
    char program[501] = "";
    DWORD size = sizeof(program) - 1;
    if (!assocQueryString ||
        FAILED(assocQueryString(ASSOCF_NOTRUNCATE | ASSOCF_VERIFY, ASSOCSTR_EXECUTABLE, scheme.c_str(), "open",
                                program, &size))) {
        UpdateLogLine("FindAssociation failed...");
        return 0;
    }
    const INT_PTR result =
        reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", program, url.c_str(), nullptr, SW_SHOWNORMAL));
    if (result > 32) return 1;
    UpdateLogLine("ShellExecute failed...");
    return 0;
}

// A server's answer may only name web pages: never a program, a file, a
// share or a script.
bool Openable(const std::string& url) {
    if (IsWebAddress(url)) return true;
    UpdateLog("Refused to open '%.300s': only http and https addresses are opened.", url.c_str());
    return false;
}

// The two log lines of a page shown, or the error line.
void LogShown(const char* how, const std::string& url, bool shown) {
    if (shown) {
        UpdateLog("UI_ShowPingAlert::%s succeeded for URL: %s", how, url.c_str());
        UpdateLog("AlertActionURL invoked: %s", url.c_str());
    } else {
        UpdateLog("Error launching AlertActionURL!; URL: '%s'", url.c_str());
    }
}

SIZE DialogSizeOf(const ServerAnswer& answer, bool* scrollBars, bool* requested) {
    const RECT work = WorkArea();
    const DialogSize size =
        HtmlDialogSize(answer.width, answer.height, answer.scroll, work.right - work.left, work.bottom - work.top);
    *scrollBars = size.scrollBars;
    if (requested) *requested = size.requested;
    return {size.width, size.height};
}

}  // namespace

std::string ModuleText(const PresentationContext& context, DWORD id, const char* insert) {
    char text[1024] = "";
    if (!context.resources) return std::string();
    const DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(insert)};
    context.resources->FormatModuleMessage(id, text, sizeof(text), insert ? inserts : nullptr);
    std::string result = text;
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
    return result;
}

int UTIL_ShowUrlInBrowser(const std::string& url) {
    if (!Openable(url)) return 0;
    if (NeedsAssociationLookup()) return StartBrowserByAssociation(url);
    UpdateLogLine("Calling ShellExecute on URL directly.");
    const INT_PTR result =
        reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32) return 1;
    UpdateLog("(ShellExecute) on Url directly, failed with result: %d", int(result));
    return 0;
}

void PlaceAtTaskbar(HWND window, SIZE wanted) {
    APPBARDATA bar = {};
    bar.cbSize = sizeof(bar);
    if (!SHAppBarMessage(ABM_GETTASKBARPOS, &bar)) return;
    RECT desktop;
    GetClientRect(GetDesktopWindow(), &desktop);
    const LONG barWidth = bar.rc.right - bar.rc.left, barHeight = bar.rc.bottom - bar.rc.top;
    const LONG w = wanted.cx, h = wanted.cy, gap = 5;
    POINT at;
    DWORD roll;
    switch (bar.uEdge) {
        case ABE_LEFT: at = {barWidth + gap, desktop.bottom - h - gap}; roll = AW_HOR_POSITIVE; break;
        case ABE_TOP: at = {desktop.right - w - gap, barHeight + gap}; roll = AW_VER_POSITIVE; break;
        case ABE_RIGHT: at = {desktop.right - barWidth - w - gap, desktop.bottom - h - gap}; roll = AW_HOR_NEGATIVE; break;
        default: at = {desktop.right - w - gap, desktop.bottom - barHeight - h - gap}; roll = AW_VER_NEGATIVE; break;
    }
    SetWindowPos(window, HWND_TOPMOST, at.x, at.y, w, h, 0);
    using AnimateWindowFn = BOOL(WINAPI*)(HWND, DWORD, DWORD);
    HMODULE user = GetModuleHandleA("USER32.DLL");
    auto animate = user ? reinterpret_cast<AnimateWindowFn>(reinterpret_cast<void*>(GetProcAddress(user, "AnimateWindow")))
                        : nullptr;
    // A window the animation could not show is shown plainly: it must not stay hidden.
    if (!animate || !animate(window, 200, AW_ACTIVATE | roll)) ShowWindow(window, SW_SHOWNORMAL);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
}

int _ShowAlertHtmlDlg(const PresentationContext& context, const std::string& url, SIZE size, bool scrollBars,
                      bool slideIn) {
    if (!Openable(url)) return 0;
    ComPtr<IVgHtmlHost> host;
    if (FAILED(CoCreateInstance(kHtmlHostClassId, nullptr, CLSCTX_ALL, IID_IVgHtmlHost, host.receiveVoid())) || !host)
        return 0;
    const long options[] = {html_host::kOptionNoContextMenu, html_host::kOptionNoBorder, html_host::kOptionScrollBars};
    for (long option : options) {
        if (option == html_host::kOptionScrollBars && !scrollBars) continue;
        if (FAILED(host->SetOption(option, TrueVariant()))) return 0;
    }
    if (FAILED(host->SetBaseDirectory(WideBstr(AgentDirectory()).get(), 0))) return 0;
    const std::string title = ModuleText(context, kProductNameId);
    const SIZE inner = slideIn ? SIZE{1, 1} : size;
    const LONG outerWidth = inner.cx + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    const LONG outerHeight = inner.cy + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
    VARIANT none;
    VariantInit(&none);
    if (FAILED(host->CreateDialogWindow(slideIn ? html_host::kSlideIn : 0, WideBstr(title).get(), kDialogStyle, 0, 0,
                                        outerWidth, outerHeight, none)))
        return 0;
    ComPtr<IgnoringSink> sink(new IgnoringSink);
    DWORD cookie = 0;
    if (FAILED(host->Advise(sink.get(), &cookie)) || !cookie) return 0;
    if (FAILED(host->Navigate(WideBstr(url).get()))) return 0;
    if (slideIn) {
        if (HWND window = FindWindowA(html_host::kDialogClass, title.c_str())) PlaceAtTaskbar(window, size);
    }
    return 1;
}

// The page of an old-format update answer, with its own log lines.
static void ShowOldFormatPage(const PresentationContext& context, const ServerAnswer& answer) {
    if (answer.status.compare(0, 1, "0") != 0 || answer.respType.compare(0, 1, "0") != 0) return;
    const std::string& page = answer.respData;
    if (page.empty()) return;
    const PageShow show = PageShowOf(answer.browser);
    if (show == PageShow::Browser) {
        if (UTIL_ShowUrlInBrowser(page))
            UpdateLog("UpdateAlert (UTIL_ShowUrlInBrowser) succeeded for URL: %s", page.c_str());
        else
            UpdateLog("Error launching AlertActionURL!; URL: '%s'", page.c_str());
        return;
    }
    bool scrollBars = true, requested = false;
    const SIZE size = DialogSizeOf(answer, &scrollBars, &requested);
    if (!requested)
        UpdateLog("HTML size set to default (specified = cx: %d; cy: %d)", int(RequestedNumber(answer.width)),
                  int(RequestedNumber(answer.height)));
    if (_ShowAlertHtmlDlg(context, page, size, scrollBars, show == PageShow::SlideInDialog))
        UpdateLog("UpdateAlert (_ShowAlertHtmlDlg) succeeded for URL: %s", page.c_str());
    else
        UpdateLog("Error launching AlertActionURL!; URL: '%s'", page.c_str());
}

void UI_ShowPingAlert(const PresentationContext& context, const ServerAnswer& answer, long link) {
    if (answer.status.compare(0, 1, "0") != 0) return;
    const std::string page = answer.PageOfLink(link);
    if (page.empty()) return;
    const PageShow show = PageShowOf(answer.browser);
    if (show == PageShow::Browser) {
        LogShown("UTIL_ShowUrlInBrowser", page, UTIL_ShowUrlInBrowser(page) != 0);
        return;
    }
    bool scrollBars = true;
    const SIZE size = DialogSizeOf(answer, &scrollBars, nullptr);
    LogShown("_ShowAlertHtmlDlg", page,
             _ShowAlertHtmlDlg(context, page, size, scrollBars, show == PageShow::SlideInDialog) != 0);
}

void ShowUpdatePage(const PresentationContext& context, const ServerAnswer& answer) {
    ShowOldFormatPage(context, answer);
    if (context.config) context.config->SetPendingUpdate(nullptr, std::string());
}

}  // namespace vd::alerts
