// "VdAnimCtl32": plays a strip of equally wide frames from a bitmap
// resource, magenta showing the background.
#include <windows.h>

#include <new>
#include <vector>

#include "module.h"
#include "support/message_origin.h"
#include "support/dpi.h"
#include "support/owners.h"
#include "support/system_function.h"
#include "interfaces/vduilib.h"

namespace vd::ui {
namespace {

constexpr UINT_PTR kFrameTimer = 119;
constexpr UINT kDefaultIntervalMs = 125;

struct AnimationState {
    int frame = 0;
    MemoryDc memory;
    GdiObject palette;
    GdiObject strip;
    int frameWidth = 0, frameHeight = 0, frameCount = 0;
    SIZE shown = {};                   // a frame at the control's density
    HGDIOBJ previousBitmap = nullptr;  // the memory DC's own bitmap, put back before deleting

    void Clear() {
        if (memory && previousBitmap) SelectObject(memory.get(), previousBitmap);
        previousBitmap = nullptr;
        memory.reset();
        strip.reset();
        palette.reset();
        frame = frameWidth = frameHeight = frameCount = 0;
    }
};

AnimationState* StateOf(HWND window) {
    return reinterpret_cast<AnimationState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

int ColourTableEntries(const BITMAPINFOHEADER& header) {
    if (header.biClrUsed) return static_cast<int>(header.biClrUsed);
    return header.biBitCount <= 8 ? 1 << header.biBitCount : 0;
}

GdiObject PaletteOf(const BITMAPINFO* info, int entries) {
    if (entries <= 0 || entries > 256) return GdiObject();
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(buffer.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(entries);
    for (int i = 0; i < entries; ++i) {
        const RGBQUAD& c = info->bmiColors[i];
        palette->palPalEntry[i] = {c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
    }
    return GdiObject(CreatePalette(palette));
}

// A device-dependent bitmap made through the strip's own colours. The pixels
// follow the colour table as long as the header says it is (not always the
// full 256 or 16 entries).
HBITMAP StripFromResource(HMODULE module, int id, GdiObject* palette) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));  // RT_BITMAP
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto* info = loaded ? static_cast<const BITMAPINFO*>(LockResource(loaded)) : nullptr;
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biBitCount != 4 && header.biBitCount != 8) return nullptr;
    int entries = ColourTableEntries(header);
    if (entries > (1 << header.biBitCount)) return nullptr;
    const BYTE* bits = reinterpret_cast<const BYTE*>(info) + header.biSize + entries * sizeof(RGBQUAD);
    *palette = PaletteOf(info, entries);
    WindowDc screen(nullptr);
    HPALETTE old = palette->get() ? SelectPalette(screen.get(), static_cast<HPALETTE>(palette->get()), FALSE) : nullptr;
    if (old) RealizePalette(screen.get());
    HBITMAP bitmap = CreateDIBitmap(screen.get(), &header, CBM_INIT, bits, info, DIB_RGB_COLORS);
    if (old) SelectPalette(screen.get(), old, FALSE);
    return bitmap;
}

LRESULT Load(HWND window, AnimationState* s, const AnimationStrip* record) {
    if (!s || !record || record->cbSize != sizeof(AnimationStrip) || !record->hModule ||
        record->nFrames < 1)
        return FALSE;
    s->Clear();
    HBITMAP bitmap = StripFromResource(record->hModule, record->nBitmapId, &s->palette);
    if (!bitmap) bitmap = LoadBitmapA(record->hModule, MAKEINTRESOURCEA(record->nBitmapId));
    BITMAP bm;
    if (!bitmap || !GetObjectA(bitmap, sizeof(bm), &bm)) {
        if (bitmap) DeleteObject(bitmap);
        return FALSE;
    }
    s->strip.reset(bitmap);
    s->memory.reset(CreateCompatibleDC(nullptr));
    s->previousBitmap = SelectObject(s->memory.get(), bitmap);
    s->frameCount = record->nFrames;
    s->frameWidth = bm.bmWidth / record->nFrames;
    s->frameHeight = bm.bmHeight;
    const int dpi = WindowDpi(window);
    s->shown = {Scale(s->frameWidth, dpi), Scale(s->frameHeight, dpi)};
    SetWindowPos(window, nullptr, 0, 0, s->shown.cx, s->shown.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

LRESULT Play(HWND window, AnimationState* s, WPARAM wParam, LPARAM lParam) {
    HWND grandparent = GetParent(GetParent(window));
    if (LOWORD(wParam) && s && s->palette && grandparent) {
        WindowDc dc(grandparent);
        SelectPalette(dc.get(), static_cast<HPALETTE>(s->palette.get()), FALSE);
        RealizePalette(dc.get());
    }
    if (grandparent) InvalidateRect(grandparent, nullptr, TRUE);
    UINT interval = lParam ? static_cast<UINT>(lParam) : kDefaultIntervalMs;
    return SetTimer(window, kFrameTimer, interval, nullptr) ? TRUE : FALSE;
}

using TransparentBltFunction = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);

// Without TransparentBlt (Windows 95 and NT 4 lack it): the frame through a
// mask of its key colour, the classic three-step copy.
void MaskedCopy(HDC dc, int width, int height, HDC source, int sourceX, COLORREF key) {
    MemoryDc maskDc(CreateCompatibleDC(dc));
    GdiObject mask(CreateBitmap(width, height, 1, 1, nullptr));
    if (!maskDc || !mask) return;
    SelectedObject pickMask(maskDc.get(), mask.get());
    const COLORREF sourceBack = SetBkColor(source, key);
    BitBlt(maskDc.get(), 0, 0, width, height, source, sourceX, 0, SRCCOPY);  // key colour -> white
    SetBkColor(source, sourceBack);
    const COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
    const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
    BitBlt(dc, 0, 0, width, height, source, sourceX, 0, SRCINVERT);
    BitBlt(dc, 0, 0, width, height, maskDc.get(), 0, 0, SRCAND);
    BitBlt(dc, 0, 0, width, height, source, sourceX, 0, SRCINVERT);
    SetBkColor(dc, back);
    SetTextColor(dc, text);
}

void Paint(HWND window, AnimationState* s) {
    static const auto transparentBlt = SystemFunctionAs<TransparentBltFunction>("msimg32.dll", "TransparentBlt");
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (s && s->memory && s->frameWidth > 0) {
        const int x = s->frame * s->frameWidth;
        const COLORREF key = RGB(255, 0, 255);
        // Stretched pixel by pixel: smoothing would blend the key colour into the frame's edges.
        const int mode = SetStretchBltMode(dc, COLORONCOLOR);
        if (transparentBlt)
            transparentBlt(dc, 0, 0, s->shown.cx, s->shown.cy, s->memory.get(), x, 0, s->frameWidth,
                           s->frameHeight, key);
        else
            MaskedCopy(dc, s->frameWidth, s->frameHeight, s->memory.get(), x, key);
        SetStretchBltMode(dc, mode);
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK AnimationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    FollowWindowLife(window, message);
    // The strip record is an address: only from the control's own thread.
    if (message == WM_VDANIM_LOAD && !SentByOwnThread(window, message, wParam)) return FALSE;
    AnimationState* s = StateOf(window);
    switch (message) {
    case WM_CREATE: {
        auto* state = new (std::nothrow) AnimationState;
        if (!state) return -1;  // the control is not created
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        return 0;
    }
    case WM_VDANIM_LOAD:
        return Load(window, s, reinterpret_cast<const AnimationStrip*>(lParam));
    case WM_VDANIM_PLAY:
        return Play(window, s, wParam, lParam);
    case WM_VDANIM_STOP:
        KillTimer(window, kFrameTimer);
        DestroyWindow(window);
        return 1;
    case WM_TIMER:
        if (s && wParam == kFrameTimer && s->frameCount > 0) {
            s->frame = (s->frame + 1) % s->frameCount;
            InvalidateRect(window, nullptr, TRUE);
            UpdateWindow(window);
        }
        return 0;
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_QUERYNEWPALETTE:
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    case WM_PALETTECHANGED:
        if (reinterpret_cast<HWND>(wParam) != window) InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_DESTROY:
        KillTimer(window, kFrameTimer);
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        if (s) s->Clear();
        delete s;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

bool RegisterAnimationClass() {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    if (GetClassInfoExA(Module(), VDUI_ANIMATION_CLASS, &wc)) return true;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
    wc.lpfnWndProc = AnimationProc;
    wc.hInstance = Module();
    wc.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));    // IDI_APPLICATION
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.lpszClassName = VDUI_ANIMATION_CLASS;
    return RegisterClassExA(&wc) != 0;
}

}  // namespace vd::ui
