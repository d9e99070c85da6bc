/*
 * Runs the host's page window. CreateHostWindow makes a top-level window with one read-only
 * multiline EDIT child and attaches a heap WindowState through GWLP_USERDATA; the window owns that
 * state until WM_NCDESTROY deletes it. ShowPage replaces the text with the address and title.
 * RunPageScripts only stores the page and posts WM_HOST_RUN_SCRIPTS, so the scripts run later from
 * the message loop and their output is appended to the text. Each window holds one server lock
 * from creation to WM_NCDESTROY, and on WM_DESTROY its scripts are ended before the shared sinks
 * get WindowEnded.
 */
#include "outside/vghtml/host_window.h"

#include <cstdio>

#include "interfaces/html_host.h"
#include "outside/common/call_log.h"
#include "outside/common/local_server.h"
#include "outside/vghtml/page_script.h"
#include "support/wide_text.h"

namespace vd::html_host {

namespace {

// Control id of the EDIT child, used by every GetDlgItem and SetDlgItemText call in this file.
constexpr int kTextId = 100;
constexpr UINT WM_HOST_RUN_SCRIPTS = WM_APP + 1;  // a page waits for its scripts to run

// Per-window data owned by the window through GWLP_USERDATA; sinks points at the same EventSinks
// as the host object, so a sink advised after creation still hears the window end.
struct WindowState {
    std::shared_ptr<EventSinks> sinks;
    std::string address;
    // The page waiting for its scripts, and the scripts of the page shown.
    std::string pendingAddress;
    std::string pendingPage;
    NamedObjects pendingObjects;
    std::unique_ptr<html::PageScripts> scripts;
};

void AppendPageLog(const std::string& text) {
    stand_in::AppendCallLine(kPageLogName, "%s", text.c_str());
}

// Runs the waiting page's scripts; what they write is logged and shown in the window.
void RunWaitingScripts(HWND window, WindowState& state) {
    // Two RunPageScripts calls before the message is handled post two messages: the first runs the
    // latest page, and the second finds the address cleared and returns.
    if (state.pendingAddress.empty()) return;
    const std::string address = std::move(state.pendingAddress);
    // Clearing after the move leaves the member defined as empty, which the check above relies on.
    state.pendingAddress.clear();
    AppendPageLog("page " + address);
    // Shared so the log callback, copied into the runner's std::function, and this function see
    // one buffer; only text written during Run below reaches the window.
    auto shown = std::make_shared<std::string>();
    // Assigning the new runner destroys the previous one, whose destructor closes the earlier
    // page's engines and objects.
    state.scripts = std::make_unique<html::PageScripts>([shown](const std::string& text) {
        AppendPageLog(text);
        *shown += text + "\r\n";
    });
    // Host objects are handed over before Run, so they are named items of every engine it creates.
    for (const auto& object : state.pendingObjects)
        state.scripts->AddObject(Widen(object.first.c_str()), object.second.get());
    state.pendingObjects.clear();
    state.scripts->Run(address, state.pendingPage);
    state.pendingPage.clear();
    AppendPageLog("page end");
    // The existing text (address and title from ShowPage) is read back, at most 255 characters of
    // it, and the script output is appended after a blank line.
    char current[256] = "";
    GetDlgItemTextA(window, kTextId, current, sizeof current);
    SetDlgItemTextA(window, kTextId, (std::string(current) + "\r\n\r\n" + *shown).c_str());
}

// Null before CreateHostWindow attaches the state and after WM_NCDESTROY clears it, so every
// caller checks.
WindowState* StateOf(HWND window) { return reinterpret_cast<WindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

// Sinks are called after the window is gone from the screen; a sink that
// fails (its client ended) is simply skipped.
void TellSinksWindowEnded(const WindowState& state) {
    if (!state.sinks) return;
    const auto sinks = state.sinks->sinks;  // a sink may unadvise while called
    for (const auto& entry : sinks) {
        // Each sink gets a fresh BSTR of the address, freed by VariantClear after its call; the
        // reason is always 0.
        VARIANT reason, address;
        VariantInit(&reason);
        VariantInit(&address);
        reason.vt = VT_I4;
        reason.lVal = 0;
        address.vt = VT_BSTR;
        address.bstrVal = SysAllocString(Widen(state.address.c_str()).c_str());
        entry.second->WindowEnded(reason, address);
        VariantClear(&address);
    }
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        switch (message) {
            // Keeps the text field filling the client area; lParam carries the new client width
            // and height.
            case WM_SIZE:
                MoveWindow(GetDlgItem(window, kTextId), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
                return 0;
            case WM_HOST_RUN_SCRIPTS:
                if (WindowState* state = StateOf(window)) RunWaitingScripts(window, *state);
                return 0;
            case WM_DESTROY:
                if (WindowState* state = StateOf(window)) {
                    // The page's objects are let go before its client hears the window ended.
                    state->scripts.reset();
                    state->pendingObjects.clear();
                    TellSinksWindowEnded(*state);
                }
                return 0;
            case WM_NCDESTROY:
                // This is the window's last message, so the state is freed here rather than in
                // WM_DESTROY. The unlock balances the lock taken at creation, and the break lets
                // DefWindowProcA finish.
                delete StateOf(window);
                SetWindowLongPtrA(window, GWLP_USERDATA, 0);
                stand_in::UnlockServer();
                break;
        }
    } catch (...) {
        // No exception escapes into the system's message dispatch; the message is reported as
        // handled.
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterHostClass() {
    WNDCLASSA wc = {};
    // A class already registered by an earlier window of this process is reused.
    if (GetClassInfoA(GetModuleHandleA(nullptr), kDialogClass, &wc)) return true;
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kDialogClass;
    return RegisterClassA(&wc) != 0;
}

// Starts from the full screen size, which SPI_GETWORKAREA overwrites when it succeeds. For a
// 1920x1040 work area at 0,0 and an 800x600 window: x = (1920-800)/2 = 560, y = (1040-600)/2 =
// 220. A window larger than the area gets negative offsets.
POINT CentredOnWorkArea(LONG width, LONG height) {
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return {work.left + (work.right - work.left - width) / 2, work.top + (work.bottom - work.top - height) / 2};
}

}  // namespace

HRESULT CreateHostWindow(const WindowRequest& request, std::shared_ptr<EventSinks> sinks, HWND* out) {
    *out = nullptr;
    // Zero or negative sizes are rejected before anything is registered or created.
    if (request.width < 1 || request.height < 1) return E_INVALIDARG;
    if (!RegisterHostClass()) return HRESULT_FROM_WIN32(GetLastError());
    const bool slideIn = (request.flags & kSlideIn) != 0;
    POINT at = {request.x, request.y};
    // Only (0,0) means centre, and only for a window that does not slide in; a slide-in keeps the
    // given position, even 0,0.
    if (!slideIn && at.x == 0 && at.y == 0) at = CentredOnWorkArea(request.width, request.height);
    // WS_VISIBLE is removed so the window appears only through ShowWindow below, which a slide-in
    // skips; WS_CLIPCHILDREN keeps the parent from painting over the text field.
    const DWORD style = (request.style & ~WS_VISIBLE) | WS_CLIPCHILDREN;
    HWND window = CreateWindowExA(0, kDialogClass, request.title.c_str(), style, at.x, at.y, request.width,
                                  request.height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // On failure no lock is taken and no state is allocated.
    if (!window) return HRESULT_FROM_WIN32(GetLastError());
    stand_in::LockServer();  // given back in WM_NCDESTROY
    auto* state = new WindowState();
    state->sinks = std::move(sinks);
    // Messages sent during CreateWindowExA came before this line, so they found no state.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    RECT client;
    GetClientRect(window, &client);
    const DWORD textStyle = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | (request.scrollBars ? WS_VSCROLL : 0);
    CreateWindowExA(0, "EDIT", "", textStyle, 0, 0, client.right, client.bottom, window,
                    reinterpret_cast<HMENU>(INT_PTR(kTextId)), GetModuleHandleA(nullptr), nullptr);
    if (!slideIn) {
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
    }
    *out = window;
    return S_OK;
}

// Stores the address for ShownAddress and the end notice, then replaces the whole text. A failed
// load shows the HRESULT in hex; for example, E_FAIL shows as (page not loaded: 0x80004005).
void ShowPage(HWND window, const std::string& url, const std::string& title, HRESULT loadResult) {
    if (WindowState* state = StateOf(window)) state->address = url;
    std::string text = "Address: " + url + "\r\nTitle: ";
    if (SUCCEEDED(loadResult)) {
        text += title;
    } else {
        char reason[64];
        snprintf(reason, sizeof reason, "(page not loaded: 0x%08lX)", static_cast<unsigned long>(loadResult));
        text += reason;
    }
    SetDlgItemTextA(window, kTextId, text.c_str());
}

// Copies the url, page and object map into the state for RunWaitingScripts; a window without state
// is ignored and nothing is posted.
void RunPageScripts(HWND window, const std::string& url, const std::string& page, const NamedObjects& objects) {
    WindowState* state = StateOf(window);
    if (!state) return;
    state->pendingAddress = url;
    state->pendingPage = page;
    state->pendingObjects = objects;
    PostMessageA(window, WM_HOST_RUN_SCRIPTS, 0, 0);
}

// Empty for a window without state.
std::string ShownAddress(HWND window) {
    const WindowState* state = StateOf(window);
    return state ? state->address : std::string();
}

}  // namespace vd::html_host
