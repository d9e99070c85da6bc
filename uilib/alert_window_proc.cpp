// The alert window's life after creation: painting, hover and clicks on the
// links, dragging from anywhere else, and refusing to be closed by the user.
#include <windows.h>
#include <richedit.h>

#include "alert_state.h"
#include "module.h"
#include "support/message_origin.h"

namespace vd::ui {
namespace {

void CopyBitmap(HDC dc, HGDIOBJ bitmap, int x, int y, int width, int height) {
    MemoryDc source(CreateCompatibleDC(dc));
    if (!source || !bitmap) return;
    SelectedObject pick(source.get(), bitmap);
    BitBlt(dc, x, y, width, height, source.get(), 0, 0, SRCCOPY);
}

void PaintBackground(HWND window, HDC dc, const AlertWindowState& s) {
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(s.frameBrush.get()));
    RECT inner = client;
    InflateRect(&inner, -4, -4);
    FillRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT light = {inner.left, s.bandRect.bottom, inner.right, inner.bottom};
    FillRect(dc, &light, static_cast<HBRUSH>(s.lightBrush.get()));
    FillRect(dc, &s.bandRect, static_cast<HBRUSH>(s.bandBrush.get()));
    const int cw = s.cornerWidth, ch = s.cornerHeight;
    CopyBitmap(dc, s.topLeft.get(), inner.left, inner.top, cw, ch);
    CopyBitmap(dc, s.bottomLeft.get(), inner.left, inner.bottom - ch, cw, ch);
    CopyBitmap(dc, s.bottomRight.get(), inner.right - cw, inner.bottom - ch, cw, ch);
}

void DrawTextIn(HDC dc, HGDIOBJ font, COLORREF colour, const std::string& text, RECT rect,
                UINT format) {
    SelectedObject pick(dc, font);
    SetTextColor(dc, colour);
    DrawTextA(dc, text.c_str(), -1, &rect, format | DT_NOPREFIX);
}

void PaintForeground(HDC dc, const AlertWindowState& s) {
    const RECT& logo = s.logoRect;
    CopyBitmap(dc, s.logo.get(), logo.left, logo.top, logo.right - logo.left, logo.bottom - logo.top);
    DrawIconEx(dc, s.iconPos.x, s.iconPos.y, s.icon.get(), GetSystemMetrics(SM_CXICON),
               GetSystemMetrics(SM_CYICON), 0, nullptr, DI_NORMAL);
    SetBkMode(dc, TRANSPARENT);
    const AlertStyle& style = StyleOf(s.style);
    DrawTextIn(dc, s.titleFont.get(), style.frame, s.title, s.titleRect, DT_WORDBREAK);
    if (!s.caption.empty())
        DrawTextIn(dc, s.bandFont.get(), RGB(255, 255, 255), s.caption, s.captionRect, DT_SINGLELINE);
    for (const AlertLinkEntry& link : s.links) {
        HICON icon = link.icon ? link.icon.get() : (link.usesDefaultIcon ? s.defaultLinkIcon.get() : nullptr);
        if (icon)
            DrawIconEx(dc, link.iconRect.left, link.iconRect.top, icon, GetSystemMetrics(SM_CXSMICON),
                       GetSystemMetrics(SM_CYSMICON), 0, nullptr, DI_NORMAL);
        DrawTextIn(dc, s.linkFont.get(), link.hover ? RGB(0, 0, 255) : RGB(0x33, 0x33, 0x33),
                   link.text, link.textRect, DT_SINGLELINE);
    }
}

void Paint(HWND window, AlertWindowState* s) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (s) {
        if (paint.fErase) PaintBackground(window, dc, *s);
        PaintForeground(dc, *s);
    }
    EndPaint(window, &paint);
}

bool InRect(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

AlertLinkEntry* LinkAt(AlertWindowState* s, POINT p, bool includeIcons) {
    for (AlertLinkEntry& link : s->links)
        if (InRect(link.textRect, p) || (includeIcons && InRect(link.iconRect, p))) return &link;
    return nullptr;
}

AlertLinkEntry* HoveredLink(AlertWindowState* s) {
    for (AlertLinkEntry& link : s->links)
        if (link.hover) return &link;
    return nullptr;
}

void SetHover(HWND window, AlertLinkEntry* link, bool hover) {
    link->hover = hover;
    InvalidateRect(window, &link->textRect, TRUE);
}

LRESULT HitTest(HWND window, AlertWindowState* s, LPARAM lParam) {
    if (!s || s->links.empty()) return HTCLIENT;
    POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ScreenToClient(window, &p);
    if (LinkAt(s, p, true)) return HTCLIENT;
    if (AlertLinkEntry* hovered = HoveredLink(s)) SetHover(window, hovered, false);
    return HTCAPTION;  // dragged from anywhere but the links
}

// True when the message was fully handled (the point was on a link's icon).
bool TrackHover(HWND window, AlertWindowState* s, LPARAM lParam) {
    POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    AlertLinkEntry* target = LinkAt(s, p, false);
    bool onIcon = false;
    if (!target) {
        for (const AlertLinkEntry& link : s->links)
            if (InRect(link.iconRect, p)) onIcon = true;
        if (onIcon) SetCursor(s->hand);
    }
    AlertLinkEntry* hovered = HoveredLink(s);
    if ((!target && !hovered) || target == hovered) return onIcon;
    if (hovered) SetHover(window, hovered, false);
    if (target) {
        SetCursor(s->hand);
        SetHover(window, target, true);
    }
    return true;
}

void Click(HWND window, AlertWindowState* s, LPARAM lParam) {
    POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    AlertLinkEntry* link = LinkAt(s, p, true);
    if (!link) return;
    LONG result = s->callback(link->id, s->userValue);
    // The callback may have destroyed the alert itself (its owner may).
    if (result != 1 || !IsWindow(window) || StateOf(window) != s) return;
    AnimateAlert(window, 400, AW_HIDE | AW_BLEND);
    DestroyWindow(window);
}

void TakeBodyRequest(AlertWindowState* s, const NMHDR* header) {
    if (header->idFrom != kBodyControlId || header->code != EN_REQUESTRESIZE) return;
    // The control asks for a height; where it sits and how wide it is stay ours.
    const RECT& asked = reinterpret_cast<const REQRESIZE*>(header)->rc;
    s->bodyRect.bottom = s->bodyRect.top + (asked.bottom - asked.top);
}

}  // namespace

AlertWindowState* StateOf(HWND window) {
    return reinterpret_cast<AlertWindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT CALLBACK AlertWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    FollowWindowLife(window, message);
    // The body's notifications come from its own thread; any other is an address from elsewhere.
    if (message == WM_NOTIFY && !SentByOwnThread(window, message, wParam)) return 0;
    AlertWindowState* attached = StateOf(window);
    AlertWindowState* s = attached && attached->valid ? attached : nullptr;
    switch (message) {
    case WM_NOTIFY:
        if (attached) TakeBodyRequest(attached, reinterpret_cast<const NMHDR*>(lParam));
        return 0;
    case WM_ERASEBKGND:
        if (s) PaintBackground(window, reinterpret_cast<HDC>(wParam), *s);
        return 1;
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_PRINTCLIENT:
        if (s && (lParam & PRF_ERASEBKGND)) PaintBackground(window, reinterpret_cast<HDC>(wParam), *s);
        if (s && (lParam & PRF_CLIENT)) PaintForeground(reinterpret_cast<HDC>(wParam), *s);
        return 0;
    case WM_NCHITTEST:
        return HitTest(window, s, lParam);
    case WM_MOUSEMOVE:
        if (s && TrackHover(window, s, lParam)) return 0;
        break;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        if (s) Click(window, s, lParam);
        return 0;
    case WM_CLOSE:
        return 0;  // only a link or the owner closes an alert
    case WM_DESTROY:
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        delete attached;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace vd::ui
