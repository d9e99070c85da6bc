// "VdXpDlg": the suite's dialog look (blue frame, curved corners, header
// with logo and title, watermark), built on the system dialog class.
#include <windows.h>

#include <algorithm>
#include <new>
#include <string>

#include "module.h"
#include "support/message_origin.h"
#include "support/owners.h"
#include "resource_ids.h"
#include "support/dpi.h"
#include "skin_button.h"
#include "interfaces/vduilib.h"

namespace vd::ui {
namespace {

constexpr COLORREF kSkinBlue = RGB(0x00, 0x48, 0xB1);

int g_stateOffset = DLGWINDOWEXTRA;  // right after the system dialog's own bytes

// Sizes as the caller gives them, at 96 dpi; painting scales them.
struct SkinState {
    GdiObject logo;
    std::string header;
    std::string face = "Arial";
    int frameWidth = 4;
    int margin = 8;
    int fontPoints = 16;
    bool marginGiven = false;
    GdiObject watermark;
    bool showWatermark = true;
    bool showSeparator = false;
    int logoOffsetX = 0;
    int extraTop = 0;
    int dpi = kBaseDpi;  // the density the dialog is shown at
    GdiObject textFont;  // its static and edit texts at that density
};

void SetDensity(SkinState* s, int dpi) {
    s->dpi = dpi;
    s->textFont.reset(CreateUiFont(dpi, 8, FW_NORMAL));
}

SkinState* StateOf(HWND dialog) {
    return reinterpret_cast<SkinState*>(GetWindowLongPtrA(dialog, g_stateOffset));
}

SIZE BitmapSize(HGDIOBJ bitmap, SIZE fallback, int dpi) {
    BITMAP bm;
    if (!bitmap || !GetObjectA(bitmap, sizeof(bm), &bm)) return {Scale(fallback.cx, dpi), Scale(fallback.cy, dpi)};
    return {Scale(bm.bmWidth, dpi), Scale(bm.bmHeight, dpi)};
}

void LoadDefault(GdiObject& picture, int id) {
    if (!picture) picture.reset(LoadImageA(Module(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
}

// The corner piece (its own size `from`) into the size.cx x size.cy square
// at (x, y), mirrored left-right and/or top-bottom. GDI mirrors a negative
// extent about the starting pixel, so a mirrored copy starts at the far
// edge's last pixel.
struct Corner {
    HDC source;
    SIZE from, size;
};

void PutCorner(HDC dc, const Corner& c, int x, int y, bool flipX, bool flipY) {
    const SIZE size = c.size;
    const int mode = SetStretchBltMode(dc, size.cx == c.from.cx ? COLORONCOLOR : HALFTONE);
    StretchBlt(dc, flipX ? x + size.cx - 1 : x, flipY ? y + size.cy - 1 : y,
               flipX ? -size.cx : size.cx, flipY ? -size.cy : size.cy, c.source, 0, 0, c.from.cx,
               c.from.cy, SRCCOPY);
    SetStretchBltMode(dc, mode);
}

void CopyAt(HDC dc, HGDIOBJ bitmap, int x, int y, int dpi) {
    SIZE size = BitmapSize(bitmap, {0, 0}, dpi);
    DrawBitmapScaled(dc, bitmap, x, y, size.cx, size.cy);
}

void PaintSeparator(HDC dc, const Corner& corner, int W, int y, int fw, int dpi) {
    const SIZE cs = corner.size;
    const int bar = Scale(4, dpi);
    PutCorner(dc, corner, fw, y - cs.cy + 1, false, true);
    PutCorner(dc, corner, W - fw - cs.cx, y - cs.cy + 1, true, true);
    PutCorner(dc, corner, fw, y + bar, false, false);
    PutCorner(dc, corner, W - fw - cs.cx, y + bar, true, false);
    RECT band = {0, y + 1, W, y + bar};
    GdiObject brush(CreateSolidBrush(kSkinBlue));
    FillRect(dc, &band, static_cast<HBRUSH>(brush.get()));
}

void PaintSkin(HWND dialog, HDC dc, SkinState* s) {
    RECT client;
    GetClientRect(dialog, &client);
    const int dpi = s->dpi;
    const int W = client.right, H = client.bottom, fw = Scale(s->frameWidth, dpi), m = Scale(s->margin, dpi);

    GdiObject pen(CreatePen(PS_INSIDEFRAME, fw, kSkinBlue));
    {
        SelectedObject pickPen(dc, pen.get());
        SelectedObject pickBrush(dc, GetStockObject(WHITE_BRUSH));
        Rectangle(dc, 0, 0, W, H);
    }
    GdiObject corner(LoadImageA(Module(), MAKEINTRESOURCEA(IDB_CORNER_BLUE_TOP_LEFT), IMAGE_BITMAP,
                                0, 0, 0));
    const Corner cornerAt{CreateCompatibleDC(dc), BitmapSize(corner.get(), {10, 12}, kBaseDpi),
                          BitmapSize(corner.get(), {10, 12}, dpi)};
    MemoryDc cornerDc(cornerAt.source);
    SelectedObject pickCorner(cornerDc.get(), corner.get());
    const SIZE cs = cornerAt.size;
    if (corner) {
        PutCorner(dc, cornerAt, fw, fw, false, false);
        PutCorner(dc, cornerAt, W - fw - cs.cx, fw, true, false);
        PutCorner(dc, cornerAt, fw, H - fw - cs.cy, false, true);
        PutCorner(dc, cornerAt, W - fw - cs.cx, H - fw - cs.cy, true, true);
    }

    RECT header = {m, fw + Scale(5, dpi), W - m, fw + Scale(55, dpi)};
    if (!s->marginGiven) InflateRect(&header, -cs.cx, 0);
    header.top += cs.cy + Scale(s->extraTop, dpi);

    LoadDefault(s->watermark, IDB_SKIN_WATERMARK);
    if (s->showWatermark && s->watermark) {
        SIZE ws = BitmapSize(s->watermark.get(), {0, 0}, dpi);
        CopyAt(dc, s->watermark.get(), W - ws.cx - cs.cx - fw, H - ws.cy - cs.cy - fw, dpi);
    }
    LoadDefault(s->logo, IDB_SKIN_LOGO);
    if (s->logo) {
        SIZE ls = BitmapSize(s->logo.get(), {0, 0}, dpi);
        int headerHeight = header.bottom - header.top;
        int y = ls.cy <= headerHeight ? headerHeight / 2 + header.top - ls.cy / 2 : header.top;
        CopyAt(dc, s->logo.get(), cs.cx + Scale(s->logoOffsetX, dpi) + fw + m, y, dpi);
        header.left += ls.cx + m;
    }
    if (!s->header.empty()) {
        GdiObject font(CreateUiFont(dpi, s->fontPoints, FW_NORMAL, s->face.c_str()));
        SelectedObject pickFont(dc, font.get());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kSkinBlue);
        DrawTextA(dc, s->header.c_str(), -1, &header, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (s->showSeparator && corner)
        PaintSeparator(dc, cornerAt, W, header.bottom + fw + cs.cy + Scale(s->extraTop, dpi), fw, dpi);
}

bool ApplySkin(SkinState* s, const DialogSkinParams* p) {
    if (!s || !p || (p->cbSize != VDUI_SKIN_SHORT_SIZE && p->cbSize != sizeof(DialogSkinParams)))
        return false;
    if (p->hLogo) s->logo.reset(p->hLogo);
    if (p->pszHeader) s->header = p->pszHeader;
    if (p->nFrameWidth != -1) s->frameWidth = p->nFrameWidth;
    if (p->nMargin != -1) {
        s->margin = p->nMargin;
        s->marginGiven = true;
    }
    if (p->pszFontFace) s->face = p->pszFontFace;
    if (p->nFontPoints != -1) s->fontPoints = p->nFontPoints;
    if (p->cbSize == sizeof(DialogSkinParams)) {
        s->showSeparator = p->fSeparator != 0;
        s->logoOffsetX = p->nLogoOffsetX;
        s->extraTop = p->nExtraTop;
        s->showWatermark = p->fWatermark != 0;
        if (p->hWatermark) s->watermark.reset(p->hWatermark);
    }
    return true;
}

// Static texts show the skin through: what lay under them is painted first.
HGDIOBJ TextFontOf(HWND dialog) {
    const SkinState* s = StateOf(dialog);
    return s ? s->textFont.get() : GetStockObject(DEFAULT_GUI_FONT);
}

LRESULT StaticColours(HWND dialog, HDC dc, HWND control) {
    RECT dirty;
    if (GetUpdateRect(control, &dirty, FALSE)) {
        RECT under;
        GetWindowRect(control, &under);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&under), 2);
        RedrawWindow(dialog, &under, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    SelectObject(dc, TextFontOf(dialog));
    return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

LRESULT EditColours(HWND dialog, HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    SelectObject(dc, TextFontOf(dialog));
    return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
}

// The caption's close button in window coordinates, placed as the system
// places it: inside the frame, a caption-button size wide, 2 pixels in.
bool CloseButtonRect(HWND dialog, RECT* button) {
    const LONG style = GetWindowLongA(dialog, GWL_STYLE);
    const LONG exStyle = GetWindowLongA(dialog, GWL_EXSTYLE);
    if ((style & WS_CAPTION) != WS_CAPTION || !(style & WS_SYSMENU) || (exStyle & WS_EX_TOOLWINDOW)) return false;
    RECT window;
    if (!GetWindowRect(dialog, &window)) return false;
    RECT inside = {0, 0, window.right - window.left, window.bottom - window.top};
    if (style & WS_THICKFRAME)
        InflateRect(&inside, -GetSystemMetrics(SM_CXSIZEFRAME), -GetSystemMetrics(SM_CYSIZEFRAME));
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        InflateRect(&inside, -GetSystemMetrics(SM_CXFIXEDFRAME), -GetSystemMetrics(SM_CYFIXEDFRAME));
    else if (style & WS_BORDER)
        InflateRect(&inside, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
    button->right = inside.right - 2;
    button->left = inside.right - GetSystemMetrics(SM_CXSIZE);
    button->top = inside.top + 2;
    button->bottom = inside.top + GetSystemMetrics(SM_CYSIZE) - 2;
    return button->right > button->left && button->bottom > button->top;
}

// The close button drawn over the system's: the system takes its cross from
// a symbol font, and where that font is missing the cross shows as a letter.
void DrawCloseButton(HWND dialog) {
    RECT button;
    if (!CloseButtonRect(dialog, &button)) return;
    NonClientDc dc(dialog);
    if (!dc.get()) return;
    DrawFrameControl(dc.get(), &button, DFC_BUTTON, DFCS_BUTTONPUSH);
    const int size = std::min(button.right - button.left, button.bottom - button.top);
    const int inset = std::max(3, size / 4);
    GdiObject pen(CreatePen(PS_SOLID, std::max(2, size / 7), GetSysColor(COLOR_BTNTEXT)));
    if (!pen) return;
    SelectedObject pickPen(dc.get(), pen.get());
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    const int half = size / 2 - inset;
    MoveToEx(dc.get(), cx - half, cy - half, nullptr);
    LineTo(dc.get(), cx + half + 1, cy + half + 1);
    MoveToEx(dc.get(), cx + half, cy - half, nullptr);
    LineTo(dc.get(), cx - half - 1, cy + half + 1);
}

// The dialog at a new density: the suggested place (else its own, grown in
// proportion), the text font made again, everything painted again.
void FollowDensity(HWND dialog, SkinState* s, WPARAM wParam, LPARAM lParam) {
    DpiChange change;
    if (!ReadDpiChange(dialog, wParam, lParam, &change)) return;
    RECT now{};
    GetWindowRect(dialog, &now);
    const int width = change.placeGiven ? change.place.right - change.place.left
                                        : MulDiv(now.right - now.left, change.dpi, s->dpi);
    const int height = change.placeGiven ? change.place.bottom - change.place.top
                                         : MulDiv(now.bottom - now.top, change.dpi, s->dpi);
    SetDensity(s, change.dpi);
    TakeDpiPlace(dialog, change, width, height);
    InvalidateRect(dialog, nullptr, TRUE);
}

// Messages whose lParam is an address, honoured only from the dialog's own thread.
bool CarriesAddress(UINT message) { return message == WM_DRAWITEM || message == WM_VDXP_SETSKIN; }

LRESULT CALLBACK SkinDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    FollowWindowLife(dialog, message);
    if (CarriesAddress(message) && !SentByOwnThread(dialog, message, wParam)) return 0;
    switch (message) {
    case WM_INITDIALOG:
        if (!StateOf(dialog))  // without it the dialog is drawn plain
            SetWindowLongPtrA(dialog, g_stateOffset, reinterpret_cast<LONG_PTR>(new (std::nothrow) SkinState));
        if (SkinState* s = StateOf(dialog)) SetDensity(s, WindowDpi(dialog));
        break;  // the dialog's own procedure gets it too
    case WM_DPICHANGED:
        // The skin and its texts follow; the system's dialog manager scales
        // the controls (per monitor, version 2) when the message goes on.
        if (SkinState* s = StateOf(dialog)) FollowDensity(dialog, s, wParam, lParam);
        break;
    case WM_DESTROY:
        delete StateOf(dialog);
        SetWindowLongPtrA(dialog, g_stateOffset, 0);
        break;
    case WM_ERASEBKGND:
        if (SkinState* s = StateOf(dialog)) {
            PaintSkin(dialog, reinterpret_cast<HDC>(wParam), s);
            return 1;
        }
        break;
    case WM_DRAWITEM:
        if (DrawSkinButtonItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
        break;
    case WM_CTLCOLORSTATIC:
        return StaticColours(dialog, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        return EditColours(dialog, reinterpret_cast<HDC>(wParam));
    case WM_VDXP_SETSKIN:
        if (ApplySkin(StateOf(dialog), reinterpret_cast<const DialogSkinParams*>(lParam))) {
            InvalidateRect(dialog, nullptr, TRUE);
            return 0;
        }
        break;
    case WM_NCPAINT:
    case WM_NCACTIVATE:
    case WM_SETTEXT:
    case WM_NCLBUTTONDOWN: {  // the system redraws its button while the mouse presses it
        const LRESULT result = DefDlgProcA(dialog, message, wParam, lParam);
        if (IsWindow(dialog)) DrawCloseButton(dialog);
        return result;
    }
    }
    return DefDlgProcA(dialog, message, wParam, lParam);
}

}  // namespace

bool RegisterSkinDialogClass() {
    WNDCLASSA wc;
    if (GetClassInfoA(Module(), VDUI_DIALOG_CLASS, &wc)) return true;
    if (!GetClassInfoA(nullptr, MAKEINTRESOURCEA(0x8002), &wc)) return false;  // "#32770"
    g_stateOffset = std::max(wc.cbWndExtra, DLGWINDOWEXTRA);
    wc.cbWndExtra = g_stateOffset + static_cast<int>(sizeof(LONG_PTR));
    wc.style |= CS_GLOBALCLASS;
    wc.lpfnWndProc = SkinDialogProc;
    wc.hInstance = Module();
    wc.hbrBackground = nullptr;
    wc.lpszClassName = VDUI_DIALOG_CLASS;
    return RegisterClassA(&wc) != 0;
}

void UnregisterSkinClasses() {
    UnregisterClassA(VDUI_DIALOG_CLASS, Module());
    UnregisterClassA(VDUI_BUTTON_CLASS, Module());
    UnregisterClassA(VDUI_ANIMATION_CLASS, Module());
}

}  // namespace vd::ui
