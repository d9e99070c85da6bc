#include <windows.h>

#include "support/dpi.h"
#include "uilib_fixture.h"

namespace vd::testing {
namespace {

constexpr int kDemoDialog = 300, kDemoAnimation = 303, kDemoStrip = 202;

// The demo program holds a skinned dialog template and an animation strip.
class SkinControls : public UiLibTest {
protected:
    void SetUp() override {
        UiLibTest::SetUp();
        demo_.reset(LoadLibraryExA((BinDir() + "\\VdAlertDemo.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(demo_);
    }
    // A data-file module handle is tagged in its low bits; resources are found through it.
    Library demo_;
};

struct Parent {
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_COMMAND) command = LOWORD(wp);
        return DefWindowProcA(w, m, wp, lp);
    }
    static inline int command = 0;
};

INT_PTR CALLBACK QuietDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// What the dialog paints as its background, in a picture of its client size.
class SkinPicture {
public:
    explicit SkinPicture(HWND dialog) {
        GetClientRect(dialog, &client);
        WindowDc screen(nullptr);
        memory_.reset(CreateCompatibleDC(screen.get()));
        bitmap_.reset(CreateCompatibleBitmap(screen.get(), client.right, client.bottom));
        old_ = SelectObject(memory_.get(), bitmap_.get());
        handled = SendMessageA(dialog, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory_.get()), 0);
    }
    ~SkinPicture() { SelectObject(memory_.get(), old_); }
    COLORREF At(int x, int y) const { return GetPixel(memory_.get(), x, y); }
    RECT client;
    LRESULT handled;

private:
    MemoryDc memory_;
    GdiObject bitmap_;
    HGDIOBJ old_;
};

SIZE SizeOf(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

TEST_F(SkinControls, ClassesAreGlobalAndRegisteringAgainIsHarmless) {
    for (const char* name : {VDUI_ALERT_CLASS, VDUI_RICHEDIT_CLASS, VDUI_DIALOG_CLASS, VDUI_BUTTON_CLASS, VDUI_ANIMATION_CLASS}) {
        SCOPED_TRACE(name);
        WNDCLASSA wc;
        ASSERT_TRUE(GetClassInfoA(dll_, name, &wc));
        EXPECT_TRUE(wc.style & CS_GLOBALCLASS);
    }
    EXPECT_EQ(0u, init_());

    WNDCLASSA button;
    ASSERT_TRUE(GetClassInfoA(dll_, VDUI_BUTTON_CLASS, &button));
    ICONINFO hand = {};
    ASSERT_TRUE(GetIconInfo(button.hCursor, &hand));  // the hand cursor, pointing at (11, 5)
    EXPECT_EQ(11u, hand.xHotspot);
    EXPECT_EQ(5u, hand.yHotspot);
    GdiObject mask(hand.hbmMask), colour(hand.hbmColor);
}

TEST_F(SkinControls, DialogFromATemplatePaintsItsSkinAndButtonsTakeTheirPictureSize) {
    HWND dialog = CreateDialogParamA(demo_.get(), MAKEINTRESOURCEA(kDemoDialog), nullptr, QuietDialog, 0);
    ASSERT_NE(nullptr, dialog);
    char name[32];
    GetClassNameA(dialog, name, sizeof(name));
    EXPECT_STREQ(VDUI_DIALOG_CLASS, name);
    HWND ok = GetDlgItem(dialog, IDOK);
    ASSERT_NE(nullptr, ok);
    EXPECT_EQ(86, SizeOf(ok).cx);
    EXPECT_EQ(22, SizeOf(ok).cy);

    DialogSkinParams skin = {};  // the short form: header text only
    skin.cbSize = VDUI_SKIN_SHORT_SIZE;
    skin.pszHeader = "Update options";
    skin.nFrameWidth = skin.nMargin = -1;
    skin.nFontPoints = 16;
    EXPECT_EQ(0, SendMessageA(dialog, WM_VDXP_SETSKIN, 0, reinterpret_cast<LPARAM>(&skin)));

    SkinPicture picture(dialog);
    EXPECT_EQ(1, picture.handled);
    const RECT& client = picture.client;
    const COLORREF blue = RGB(0x00, 0x48, 0xB1), white = RGB(255, 255, 255);
    EXPECT_EQ(blue, picture.At(1, client.bottom / 2));
    EXPECT_EQ(blue, picture.At(client.right - 2, client.bottom / 2));
    EXPECT_EQ(white, picture.At(client.right / 2, client.bottom / 2 - 20));
    // Corner pieces round off the frame at all four corners.
    EXPECT_NE(white, picture.At(5, 5));
    EXPECT_NE(white, picture.At(client.right - 6, 5));
    EXPECT_NE(white, picture.At(5, client.bottom - 6));
    EXPECT_NE(white, picture.At(client.right - 6, client.bottom - 6));
    EXPECT_EQ(white, picture.At(4 + 8, 4 + 8));
    // The four corners are mirror images of each other, pixel for pixel.
    const int W = client.right, H = client.bottom;
    int mismatches = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            COLORREF c = picture.At(x, y);
            if (c != picture.At(W - 1 - x, y) || c != picture.At(x, H - 1 - y) ||
                c != picture.At(W - 1 - x, H - 1 - y))
                ++mismatches;
        }
    EXPECT_EQ(0, mismatches);

    // The long form: no watermark, a separator bar under the header.
    const int watermarkX = W - 4 - 10 - 75, watermarkY = H - 4 - 10 - 65;
    const int barY = (4 + 55) + 4 + 10 + 2;
    EXPECT_NE(white, picture.At(watermarkX, watermarkY));
    EXPECT_EQ(white, picture.At(W / 2, barY));
    DialogSkinParams plain = {};
    plain.cbSize = sizeof(DialogSkinParams);
    plain.nFrameWidth = plain.nMargin = plain.nFontPoints = -1;
    plain.fSeparator = 1;
    EXPECT_EQ(0, SendMessageA(dialog, WM_VDXP_SETSKIN, 0, reinterpret_cast<LPARAM>(&plain)));
    SkinPicture after(dialog);
    EXPECT_EQ(white, after.At(watermarkX, watermarkY));
    EXPECT_EQ(blue, after.At(W / 2, barY));
    DestroyWindow(dialog);
}

// The height of the font a skinned dialog gives its static texts.
LONG StaticTextHeight(HWND dialog) {
    HWND label = FindWindowExA(dialog, nullptr, "Static", nullptr);
    WindowDc screen(nullptr);
    MemoryDc dc(CreateCompatibleDC(screen.get()));
    SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.get()), reinterpret_cast<LPARAM>(label));
    LOGFONTA font = {};
    GetObjectA(GetCurrentObject(dc.get(), OBJ_FONT), sizeof(font), &font);
    return font.lfHeight;
}

// A new density: the dialog takes the rectangle the system suggests, its
// texts and skin are drawn at it (8-point text, a 6-pixel frame at 144 dpi).
TEST_F(SkinControls, DialogFollowsADensityChange) {
    HWND dialog = CreateDialogParamA(demo_.get(), MAKEINTRESOURCEA(kDemoDialog), nullptr, QuietDialog, 0);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(-11, StaticTextHeight(dialog));
    const SIZE before = SizeOf(dialog);
    RECT suggested = {30, 40, 30 + before.cx * 3 / 2, 40 + before.cy * 3 / 2};
    SendMessageA(dialog, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT now;
    GetWindowRect(dialog, &now);
    EXPECT_TRUE(EqualRect(&suggested, &now));
    EXPECT_EQ(-16, StaticTextHeight(dialog));
    SkinPicture picture(dialog);
    EXPECT_EQ(RGB(0x00, 0x48, 0xB1), picture.At(5, picture.client.bottom / 2));
    DestroyWindow(dialog);
}

// The caption's close button shows a cross whether or not the symbol font
// the system draws it from is installed (without it the system shows "r").
TEST_F(SkinControls, CloseButtonShowsACrossWithoutASymbolFont) {
    HWND dialog = CreateDialogParamA(demo_.get(), MAKEINTRESOURCEA(kDemoDialog), nullptr, QuietDialog, 0);
    ASSERT_NE(nullptr, dialog);
    RedrawWindow(dialog, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    // The button's place as the system lays out a fixed dialog frame, 3 pixels
    // in from its edges (the edges themselves are shaded unevenly).
    RECT window;
    GetWindowRect(dialog, &window);
    const int inner = window.right - window.left - GetSystemMetrics(SM_CXFIXEDFRAME);
    const int left = inner - GetSystemMetrics(SM_CXSIZE) + 3, right = inner - 2 - 3;
    const int top = GetSystemMetrics(SM_CYFIXEDFRAME) + 2 + 3;
    const int bottom = GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYSIZE) - 2 - 3;
    HDC dc = GetWindowDC(dialog);
    auto dark = [&](int x, int y) {
        const COLORREF c = GetPixel(dc, x, y);
        return GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
    };
    // A cross mirrors left to right and top to bottom; a letter does not.
    int darkPixels = 0, unmatched = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            if (!dark(x, y)) continue;
            ++darkPixels;
            if (!dark(left + right - 1 - x, y) || !dark(x, top + bottom - 1 - y)) ++unmatched;
        }
    ReleaseDC(dialog, dc);
    DestroyWindow(dialog);
    EXPECT_GE(darkPixels, 8) << "no glyph";
    EXPECT_LE(unmatched, darkPixels / 5) << darkPixels << " dark pixels, " << unmatched << " without their mirror";
}

TEST_F(SkinControls, ButtonRefusesBadPictureRecordsAndTurnsEnterIntoACommand) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Parent::Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VdUiTestParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, "VdUiTestParent", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, parent);
    HWND button = CreateWindowExA(0, VDUI_BUTTON_CLASS, "OK", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 40, 10,
                                  parent, reinterpret_cast<HMENU>(77), nullptr, nullptr);
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(86, SizeOf(button).cx);

    ButtonPictures bad = {sizeof(ButtonPictures) - 4, dll_, {-1, -1, -1, -1, -1, -1}};
    EXPECT_EQ(0, SendMessageA(button, WM_VDXP_SETPICTURES, 0, reinterpret_cast<LPARAM>(&bad)));
    ButtonPictures noModule = {sizeof(ButtonPictures), nullptr, {-1, -1, -1, -1, -1, -1}};
    EXPECT_EQ(0, SendMessageA(button, WM_VDXP_SETPICTURES, 0, reinterpret_cast<LPARAM>(&noModule)));
    // The watermark as the normal picture: the button takes its size.
    ButtonPictures good = {sizeof(ButtonPictures), dll_, {120, -1, -1, -1, -1, -1}};
    EXPECT_EQ(1, SendMessageA(button, WM_VDXP_SETPICTURES, 0, reinterpret_cast<LPARAM>(&good)));
    EXPECT_EQ(150, SizeOf(button).cx);
    EXPECT_EQ(130, SizeOf(button).cy);
    ButtonPictures defaults = {sizeof(ButtonPictures), dll_, {122, 127, 125, 124, 123, 126}};

    // Hover and focus pick the picture: focused and hovered, then focused only.
    {
        WindowDc screen(nullptr);
        MemoryDc memory(CreateCompatibleDC(screen.get()));
        GdiObject canvas(CreateCompatibleBitmap(screen.get(), 86, 22));
        SelectedObject pick(memory.get(), canvas.get());
        auto drawnLike = [&](int pictureId) {
            DRAWITEMSTRUCT item = {};
            item.CtlType = ODT_BUTTON;
            item.hwndItem = button;
            item.hDC = memory.get();
            item.rcItem = {0, 0, 86, 22};
            item.itemState = ODS_FOCUS;
            EXPECT_EQ(1, SendMessageA(button, WM_VDXP_DRAWITEM, 77, reinterpret_cast<LPARAM>(&item)));
            GdiObject expected(LoadImageA(dll_, MAKEINTRESOURCEA(pictureId), IMAGE_BITMAP, 0, 0, 0));
            MemoryDc source(CreateCompatibleDC(screen.get()));
            SelectedObject pickExpected(source.get(), expected.get());
            return GetPixel(memory.get(), 5, 11) == GetPixel(source.get(), 5, 11);
        };
        SendMessageA(button, WM_VDXP_SETPICTURES, 0, reinterpret_cast<LPARAM>(&defaults));
        SendMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        EXPECT_TRUE(drawnLike(124));  // focused and mouse over
        SendMessageA(button, WM_MOUSELEAVE, 0, 0);
        EXPECT_TRUE(drawnLike(123));  // focused
    }

    MSG enter = {};
    enter.hwnd = button;
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    EXPECT_EQ(0, SendMessageA(button, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)));
    EXPECT_EQ(77, Parent::command);
    DestroyWindow(parent);
    UnregisterClassA("VdUiTestParent", wc.hInstance);
}

TEST_F(SkinControls, AnimationTakesOneFrameSizeAndRefusesBadStrips) {
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND animation = CreateWindowExA(0, VDUI_ANIMATION_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, parent,
                                     reinterpret_cast<HMENU>(kDemoAnimation), nullptr, nullptr);
    ASSERT_NE(nullptr, animation);
    struct Row { const char* what; AnimationStrip strip; LRESULT expected; SIZE size; };
    const Row rows[] = {
        {"wrong record size", {sizeof(AnimationStrip) + 1, demo_.get(), kDemoStrip, 12}, FALSE, {5, 5}},
        {"no module", {sizeof(AnimationStrip), nullptr, kDemoStrip, 12}, FALSE, {5, 5}},
        {"no frames", {sizeof(AnimationStrip), demo_.get(), kDemoStrip, 0}, FALSE, {5, 5}},
        {"no such picture", {sizeof(AnimationStrip), demo_.get(), 9999, 12}, FALSE, {5, 5}},
        {"twelve 32-pixel frames", {sizeof(AnimationStrip), demo_.get(), kDemoStrip, 12}, TRUE, {32, 32}},
        {"read as six frames", {sizeof(AnimationStrip), demo_.get(), kDemoStrip, 6}, TRUE, {64, 32}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.expected, SendMessageA(animation, WM_VDANIM_LOAD, 0, reinterpret_cast<LPARAM>(&row.strip)));
        EXPECT_EQ(row.size.cx, SizeOf(animation).cx);
        EXPECT_EQ(row.size.cy, SizeOf(animation).cy);
    }
    EXPECT_EQ(TRUE, SendMessageA(animation, WM_VDANIM_PLAY, 0, 0));
    EXPECT_EQ(1, SendMessageA(animation, WM_VDANIM_STOP, 0, 0));
    EXPECT_FALSE(IsWindow(animation));
    DestroyWindow(parent);
}

TEST_F(SkinControls, AnimationAdvancesOneFrameAtEachTick) {
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND animation = CreateWindowExA(0, VDUI_ANIMATION_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, 5, 5, parent,
                                     reinterpret_cast<HMENU>(kDemoAnimation), nullptr, nullptr);
    ASSERT_NE(nullptr, animation);
    AnimationStrip strip = {sizeof(strip), demo_.get(), kDemoStrip, 12};
    ASSERT_EQ(TRUE, SendMessageA(animation, WM_VDANIM_LOAD, 0, reinterpret_cast<LPARAM>(&strip)));
    // The demo strip: a ring of eight dots, the lit one at the top in frame 0
    // and at the right (a quarter turn) in frame 3.
    const COLORREF lit = RGB(0x00, 0x48, 0xB1);
    auto pixel = [&](int x, int y) {
        UpdateWindow(animation);
        WindowDc dc(animation);
        return GetPixel(dc.get(), x, y);
    };
    InvalidateRect(animation, nullptr, TRUE);
    EXPECT_EQ(lit, pixel(16, 5));
    EXPECT_NE(lit, pixel(27, 16));
    for (int tick = 0; tick < 3; ++tick) SendMessageA(animation, WM_TIMER, 119, 0);
    EXPECT_NE(lit, pixel(16, 5));
    EXPECT_EQ(lit, pixel(27, 16));
    for (int tick = 0; tick < 9; ++tick) SendMessageA(animation, WM_TIMER, 119, 0);
    EXPECT_EQ(lit, pixel(16, 5));  // after the last frame, frame 0 again

    ASSERT_EQ(TRUE, SendMessageA(animation, WM_VDANIM_PLAY, 0, 0));
    EXPECT_TRUE(PumpUntil([&] { return pixel(16, 5) != lit; }, 3000)) << "the control's own timer moves it on";
    DestroyWindow(parent);
}

}  // namespace
}  // namespace vd::testing
