// "VdXpBtn": a push button drawn from six pictures (normal, pressed, hover,
// focused with hover, focused, disabled), built on the system button.
#include "skin_button.h"

#include <commctrl.h>

#include <cstring>
#include <new>

#include "module.h"
#include "support/message_origin.h"
#include "support/owners.h"
#include "resource_ids.h"
#include "support/dpi.h"
#include "interfaces/vduilib.h"

namespace vd::ui {
namespace {

WNDPROC g_buttonProc = nullptr;
ATOM g_buttonAtom = 0;

struct ButtonState {
    bool hover = false;
    bool focus = false;
    int width = 70, height = 17;  // at the button's density
    GdiObject pictures[VDUI_BUTTON_PICTURE_COUNT];
};

ButtonState* StateOf(HWND button) {
    return reinterpret_cast<ButtonState*>(GetWindowLongPtrA(button, GWLP_USERDATA));
}

void LoadPictures(HWND button, ButtonState* s, HINSTANCE module, const LONG* ids) {
    for (int i = 0; i < VDUI_BUTTON_PICTURE_COUNT; ++i) {
        if (ids[i] == -1) continue;
        HANDLE picture = LoadImageA(module, MAKEINTRESOURCEA(ids[i]), IMAGE_BITMAP, 0, 0, 0);
        if (picture) s->pictures[i].reset(picture);
    }
    BITMAP bm;
    if (!s->pictures[IDB_BTN_NORMAL] ||
        !GetObjectA(s->pictures[IDB_BTN_NORMAL].get(), sizeof(bm), &bm))
        return;  // the button keeps its size
    const int dpi = WindowDpi(button);
    s->width = Scale(bm.bmWidth, dpi);
    s->height = Scale(bm.bmHeight, dpi);
    SetWindowPos(button, nullptr, 0, 0, s->width, s->height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DrawPicture(HWND button, HDC dc, const RECT& rect, ButtonState* s, int index) {
    if (HGDIOBJ picture = s->pictures[index].get()) {
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
        DrawBitmapScaled(dc, picture, rect.left, rect.top, s->width, s->height);
        RestoreDC(dc, saved);
    }
    char caption[260] = "";
    GetWindowTextA(button, caption, sizeof(caption));
    const int dpi = WindowDpi(button);
    GdiObject font(CreateUiFont(dpi, 8, FW_NORMAL));
    SelectedObject pickFont(dc, font.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT text = rect;
    if (index == IDB_BTN_DEPRESSED) OffsetRect(&text, Scale(2, dpi), Scale(2, dpi));
    DrawTextA(dc, caption, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
}

int PictureForState(ButtonState* s, UINT itemState) {
    switch (itemState & 0x3F) {
    case ODS_DISABLED: return IDB_BTN_DISABLED;
    case ODS_FOCUS:
        s->focus = true;
        return s->hover ? IDB_BTN_FMOVER : IDB_BTN_FOCUS;
    case ODS_FOCUS | ODS_SELECTED:
        s->focus = true;
        return IDB_BTN_DEPRESSED;
    default:
        s->focus = false;
        return s->hover ? IDB_BTN_MOVER : IDB_BTN_NORMAL;
    }
}

void DrawNow(HWND button, ButtonState* s, int index) {
    WindowDc dc(button);
    RECT rect;
    GetClientRect(button, &rect);
    DrawPicture(button, dc.get(), rect, s, index);
}

bool CursorOutside(HWND button) {
    POINT p;
    RECT r;
    GetCursorPos(&p);
    GetWindowRect(button, &r);
    return !PtInRect(&r, p);
}

LRESULT OnCreate(HWND button) {
    auto* s = new (std::nothrow) ButtonState;
    if (!s) return -1;  // the button is not created
    SetWindowLongPtrA(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    const LONG defaults[VDUI_BUTTON_PICTURE_COUNT] = {IDB_BUTTON_NORMAL, IDB_BUTTON_DEPRESSED,
        IDB_BUTTON_OVER, IDB_BUTTON_FOCUS_OVER, IDB_BUTTON_FOCUS, IDB_BUTTON_DISABLED};
    LoadPictures(button, s, Module(), defaults);
    return 0;
}

void OnMouseMove(HWND button, ButtonState* s) {
    if (s->hover) {
        if (CursorOutside(button)) ReleaseCapture();
        return;
    }
    s->hover = true;
    DrawNow(button, s, s->focus ? IDB_BTN_FMOVER : IDB_BTN_MOVER);
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, button, 50};
    _TrackMouseEvent(&track);
}

// Messages whose lParam is an address, honoured only from the button's own thread.
bool CarriesAddress(UINT message) {
    return message == WM_GETDLGCODE || message == WM_VDXP_SETPICTURES || message == WM_VDXP_DRAWITEM;
}

LRESULT CALLBACK SkinButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    FollowWindowLife(button, message);
    if (CarriesAddress(message) && !SentByOwnThread(button, message, wParam)) return 0;
    ButtonState* s = StateOf(button);
    switch (message) {
    case WM_CREATE:
        return OnCreate(button);
    case WM_DESTROY:
        SetWindowLongPtrA(button, GWLP_USERDATA, 0);
        delete s;
        break;
    case WM_GETDLGCODE: {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
            SendMessageA(GetParent(button), WM_COMMAND, GetDlgCtrlID(button),
                         reinterpret_cast<LPARAM>(button));
            return 0;
        }
        break;
    }
    case WM_MOUSEMOVE:
        if (s) OnMouseMove(button, s);
        return 0;
    case WM_MOUSELEAVE:
        if (s) {
            s->hover = false;
            DrawNow(button, s, s->focus ? IDB_BTN_FOCUS : IDB_BTN_NORMAL);
        }
        return 0;
    case WM_LBUTTONUP:
        if (CursorOutside(button)) ReleaseCapture();
        break;
    case WM_VDXP_SETPICTURES: {
        const auto* record = reinterpret_cast<const ButtonPictures*>(lParam);
        if (!s || !record || record->cbSize != sizeof(ButtonPictures) || !record->hModule) return 0;
        LoadPictures(button, s, record->hModule, record->nIds);
        InvalidateRect(button, nullptr, TRUE);
        return 1;
    }
    case WM_VDXP_DRAWITEM:
        DrawSkinButtonItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return 1;
    }
    return CallWindowProcA(g_buttonProc, button, message, wParam, lParam);
}

}  // namespace

bool DrawSkinButtonItem(const DRAWITEMSTRUCT* item) {
    // A button of another thread or process: its state is no address of ours.
    if (!item || item->CtlType != ODT_BUTTON || !OwnThreadWindow(item->hwndItem)) return false;
    if (GetClassLongPtrA(item->hwndItem, GCW_ATOM) != g_buttonAtom) return false;
    ButtonState* s = StateOf(item->hwndItem);
    if (!s) return false;
    DrawPicture(item->hwndItem, item->hDC, item->rcItem, s, PictureForState(s, item->itemState));
    return true;
}

bool RegisterSkinButtonClass() {
    WNDCLASSA wc;
    if (GetClassInfoA(Module(), VDUI_BUTTON_CLASS, &wc)) return true;
    if (!GetClassInfoA(nullptr, "BUTTON", &wc)) return false;
    g_buttonProc = wc.lpfnWndProc;
    wc.style |= CS_GLOBALCLASS;
    wc.lpfnWndProc = SkinButtonProc;
    wc.hInstance = Module();
    wc.hCursor = LoadCursorA(Module(), MAKEINTRESOURCEA(IDC_VDUI_HAND));
    wc.lpszClassName = VDUI_BUTTON_CLASS;
    g_buttonAtom = RegisterClassA(&wc);
    return g_buttonAtom != 0;
}

}  // namespace vd::ui
