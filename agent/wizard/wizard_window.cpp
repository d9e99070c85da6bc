#include "wizard_window.h"

#include <algorithm>

#include "interfaces/vduilib.h"
#include "interfaces/welcome_pages.h"
#include "page_registry.h"
#include "support/dpi.h"

namespace vd::agent::wizard {
namespace {

const char kPreviousProcProp[] = "VdWowPageProc";
const char kPictureProp[] = "VdWowPagePicture";
constexpr int kButtonWidth = 86, kButtonHeight = 22;
constexpr int kButtonsAboveBottom = 55, kForwardFromRight = 116, kBackFromRight = 207;
constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

// The pages' pictures are drawn for 96 dpi: they grow with the text.
SIZE AtDensity(SIZE size, int dpi) { return SIZE{Scale(size.cx, dpi), Scale(size.cy, dpi)}; }

void PaintPicture(HDC dc, HGDIOBJ picture, int dpi) {
    BITMAP info{};
    if (!picture || !GetObjectA(picture, sizeof(info), &info)) return;
    const SIZE size = AtDensity(SIZE{info.bmWidth, info.bmHeight}, dpi);
    DrawBitmapScaled(dc, picture, 0, 0, size.cx, size.cy);
}

Icon LoadProgramIcon(int widthMetric, int heightMetric) {
    return Icon(static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(110), IMAGE_ICON,
                                              GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric), 0)));
}

}  // namespace

WizardWindow::~WizardWindow() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    // The end message the window posted on its way out is not for anyone else.
    MSG leftover;
    while (PeekMessageA(&leftover, nullptr, WM_VDWOW_FINISHED, WM_VDWOW_FINISHED, PM_REMOVE)) {
    }
}

DWORD WizardWindow::Create(const char* programDir, const WizardTexts& texts) {
    texts_ = texts;
    uiLibrary_.reset(LoadLibraryA((std::string(programDir) + "\\VdUILib.dll").c_str()));
    auto init = uiLibrary_ ? reinterpret_cast<PFN_InitVduilib>(
                                 reinterpret_cast<void*>(GetProcAddress(uiLibrary_.get(), "InitVduilib")))
                           : nullptr;
    if (!init || init() != 0) {
        uiLibrary_.reset();
        return kWizardPageNotCreated;
    }
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.lpszClassName = VDWOW_WINDOW_CLASS;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return kWizardFailed;
    thread_ = GetCurrentThreadId();
    window_ = CreateWindowExA(0, VDWOW_WINDOW_CLASS, texts_.caption.c_str(), kWindowStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, 200, 200, nullptr, nullptr, instance, this);
    if (!window_) return kWizardFailed;
    dpi_ = WindowDpi(window_);
    bigIcon_ = LoadProgramIcon(SM_CXICON, SM_CYICON);
    smallIcon_ = LoadProgramIcon(SM_CXSMICON, SM_CYSMICON);
    SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    SendMessageA(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
    return 0;
}

DWORD WizardWindow::AddPage(LoadedPage* page) {
    if (running_) return kWizardRunning;
    HWND dialog = nullptr;
    if (page->hasDialog()) {
        // The template's module is the page's instance: its controls load their
        // pictures and icons from there.
        dialog = CreateDialogIndirectParamA(page->templateModule.get(),
                                            reinterpret_cast<LPCDLGTEMPLATEA>(page->dialogTemplate.data()), window_,
                                            page->procedure, 0);
        if (!dialog) return kWizardPageNotCreated;
        // The page shows the wizard's picture for it wherever it draws nothing of its own.
        SetPropA(dialog, kPictureProp, page->background.get());
        SetPropA(dialog, kPreviousProcProp,
                 reinterpret_cast<HANDLE>(SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PageProc))));
    }
    const SIZE size = AtDensity(page->backgroundSize, dpi_);
    if (dialog) SetWindowPos(dialog, HWND_BOTTOM, 0, 0, size.cx, size.cy, SWP_NOACTIVATE);
    if (pages_.empty()) {
        SizeTo(size);
        CreateButtons();
        PlaceButtons(size);
    }
    pages_.push_back(Page{page, dialog});
    return 0;
}

DWORD WizardWindow::Run() {
    if (pages_.empty() || !window_) return kWizardFailed;
    running_ = true;
    ShowPage(0);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    UpdateWindow(window_);
    MSG msg;
    while (!finished_ && IsWindow(window_)) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        if (!msg.hwnd && msg.message == WM_VDWOW_FINISHED) break;
        if (!IsDialogMessageA(window_, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    running_ = false;
    return 0;
}

SIZE WizardWindow::FrameSize(SIZE client) const {
    RECT frame{0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

void WizardWindow::SizeTo(SIZE client) {
    const SIZE size = FrameSize(client);
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int x = work.left + std::max(0, static_cast<int>(work.right - work.left - size.cx) / 2);
    const int y = work.top + std::max(0, static_cast<int>(work.bottom - work.top - size.cy) / 2);
    SetWindowPos(window_, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Back comes first, so Tab goes from it to Next/Finish as they read.
void WizardWindow::CreateButtons() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    back_ = CreateWindowExA(0, VDUI_BUTTON_CLASS, texts_.back.c_str(), style | WS_DISABLED, 0, 0, 0, 0, window_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(VDWOW_BUTTON_BACK)), instance, nullptr);
    forward_ = CreateWindowExA(0, VDUI_BUTTON_CLASS, texts_.next.c_str(), style, 0, 0, 0, 0, window_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(VDWOW_BUTTON_NEXT)), instance, nullptr);
}

void WizardWindow::PlaceButtons(SIZE client) {
    const int top = client.cy - Scale(kButtonsAboveBottom, dpi_);
    const int width = Scale(kButtonWidth, dpi_), height = Scale(kButtonHeight, dpi_);
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (forward_) SetWindowPos(forward_, nullptr, client.cx - Scale(kForwardFromRight, dpi_), top, width, height, flags);
    if (back_) SetWindowPos(back_, nullptr, client.cx - Scale(kBackFromRight, dpi_), top, width, height, flags);
}

// A new density: the pages, their pictures and the buttons at it, in the
// place the system suggests (else where the window is).
void WizardWindow::FollowDensity(WPARAM wParam, LPARAM lParam) {
    DpiChange change;
    if (pages_.empty() || !ReadDpiChange(window_, wParam, lParam, &change)) return;
    dpi_ = change.dpi;
    const SIZE client = AtDensity(pages_.front().loaded->backgroundSize, dpi_);
    for (const Page& page : pages_) {
        const SIZE size = AtDensity(page.loaded->backgroundSize, dpi_);
        if (page.dialog) SetWindowPos(page.dialog, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const SIZE frame = FrameSize(client);
    TakeDpiPlace(window_, change, frame.cx, frame.cy);
    PlaceButtons(client);
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Esc closes the wizard as the caption's close button does. Enter on a
// skinned button has pressed it already (the button answers the key itself);
// anywhere else it presses Next or Finish.
void WizardWindow::PressFromKeyboard(WORD command) {
    if (command == IDCANCEL) {
        PostMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    const HWND focus = GetFocus();
    if (!forward_ || focus == forward_ || focus == back_) return;
    PostMessageA(window_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(forward_), BN_CLICKED), reinterpret_cast<LPARAM>(forward_));
}

void WizardWindow::ShowPage(size_t index) {
    if (index != current_ && pages_[current_].dialog) {
        ShowWindow(pages_[current_].dialog, SW_HIDE);
        EnableWindow(pages_[current_].dialog, FALSE);
    }
    current_ = index;
    const Page& page = pages_[index];
    const bool last = index + 1 == pages_.size();
    SetWindowTextA(window_, page.loaded->registration.title.c_str());
    if (forward_) {
        SetWindowTextA(forward_, last ? texts_.finish.c_str() : texts_.next.c_str());
        SetWindowLongPtrA(forward_, GWLP_ID, last ? VDWOW_BUTTON_FINISH : VDWOW_BUTTON_NEXT);
        InvalidateRect(forward_, nullptr, TRUE);
    }
    if (back_) EnableWindow(back_, index > 0);
    InvalidateRect(window_, nullptr, TRUE);
    if (page.dialog) {
        EnableWindow(page.dialog, TRUE);
        ShowWindow(page.dialog, SW_SHOW);
        SendMessageA(page.dialog, WM_VDWOW_PAGE_SHOWN, (index > 0 ? VDWOW_HAS_PREVIOUS : 0) | (last ? 0 : VDWOW_HAS_NEXT),
                     0);
    }
    HWND focus = GetFocus();
    if (forward_ && (!focus || !IsWindowEnabled(focus))) SetFocus(forward_);
}

void WizardWindow::Finish() {
    finished_ = true;
    // A thread message: one posted to a window on its way out could be lost with it.
    PostThreadMessageA(thread_, WM_VDWOW_FINISHED, 0, 0);
}

LRESULT WizardWindow::FillButtonRects(LPARAM lParam) {
    if (!lParam || !forward_ || !back_) return 1;
    RECT* rects = reinterpret_cast<RECT*>(lParam);
    rects[0] = rects[1] = RECT{0, 0, 0, 0};
    const HWND buttons[2] = {forward_, back_};
    for (int i = 0; i < 2; ++i) {
        GetWindowRect(buttons[i], &rects[i]);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rects[i]), 2);
    }
    return 0;
}

LRESULT WizardWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only the wizard's own thread (its pages, the system for its buttons) may hand it an address.
    if ((message == WM_DRAWITEM || message == WM_VDWOW_BUTTON_RECTS) &&
        !SentByOwnThread(window_, message, wParam))
        return message == WM_VDWOW_BUTTON_RECTS ? 1 : FALSE;
    switch (message) {
    case WM_ERASEBKGND:
        if (!pages_.empty())
            PaintPicture(reinterpret_cast<HDC>(wParam), pages_[current_].loaded->background.get(), dpi_);
        return 1;
    case WM_DPICHANGED:
        FollowDensity(wParam, lParam);
        return 0;
    case WM_SETFOCUS:
        // The window itself takes no keys: the forward button has them, as a dialog's default would.
        if (forward_ && IsWindowEnabled(forward_)) SetFocus(forward_);
        return 0;
    case WM_NEXTDLGCTL:
        // Tab and Shift+Tab, as the dialog manager asks for them (a window, not a dialog, must answer).
        if (!LOWORD(lParam))
            if (HWND next = GetNextDlgTabItem(window_, GetFocus(), wParam != 0)) SetFocus(next);
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) break;
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) PressFromKeyboard(LOWORD(wParam));
        if (LOWORD(wParam) == VDWOW_BUTTON_NEXT && current_ + 1 < pages_.size()) ShowPage(current_ + 1);
        if (LOWORD(wParam) == VDWOW_BUTTON_BACK && current_ > 0) ShowPage(current_ - 1);
        if (LOWORD(wParam) == VDWOW_BUTTON_FINISH && running_) Finish();
        return 0;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!item || item->CtlType != ODT_BUTTON || !OwnThreadWindow(item->hwndItem)) break;
        return SendMessageA(item->hwndItem, WM_VDXP_DRAWITEM, wParam, lParam) ? TRUE : FALSE;
    }
    case WM_VDWOW_BUTTON_RECTS:
        return FillButtonRects(lParam);
    case WM_DESTROY:
        Finish();
        return 0;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

LRESULT CALLBACK WizardWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // Only the creation's own carries the wizard; nothing reads another's.
        if (!SentByOwnThread(window, message, wParam)) return FALSE;
        auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        auto* self = static_cast<WizardWindow*>(create->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<WizardWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    try {
        return self->Handle(message, wParam, lParam);
    } catch (...) {
        self->Finish();  // a wizard that cannot go on ends; the start-up continues
        return 0;
    }
}

LRESULT CALLBACK WizardWindow::PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(GetPropA(page, kPreviousProcProp));
    if (message == WM_ERASEBKGND) {
        // The wizard's density, which a page learns of only through its parent.
        auto* wizard = reinterpret_cast<WizardWindow*>(GetWindowLongPtrA(GetParent(page), GWLP_USERDATA));
        PaintPicture(reinterpret_cast<HDC>(wParam), static_cast<HGDIOBJ>(GetPropA(page, kPictureProp)),
                     wizard ? wizard->dpi_ : WindowDpi(page));
        return 1;
    }
    if (message == WM_NCDESTROY) {
        RemovePropA(page, kPictureProp);
        RemovePropA(page, kPreviousProcProp);
        SetWindowLongPtrA(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    }
    return previous ? CallWindowProcA(previous, page, message, wParam, lParam) : 0;
}

}  // namespace vd::agent::wizard
