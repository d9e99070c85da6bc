#include "splash_dialog.h"

#include <vector>

#include "interfaces/splash_screen.h"
#include "splash_facts.h"
#include "splash_rows.h"
#include "support/dpi.h"
#include "support/message_origin.h"

namespace vd::agent::splash {
namespace {

constexpr UINT_PTR kRevealTimer = 100;
constexpr UINT kRevealMs = 1000;
constexpr UINT kLastRowMs = 1500;
constexpr DWORD kWaitBeforeMs = 3000;
constexpr int kPictureStep = 63;
constexpr int kTextStep = 16;
constexpr size_t kStatusCapacity = MAX_PATH;

struct Row {
    RowPlan plan;
    GdiObject picture;
    std::string status;
    bool shown = false;
};

struct Backgrounds {
    GdiObject whole, pictureBand, statusBand;
    bool complete() const { return whole && pictureBand && statusBand; }
};

// Every figure and picture is drawn for 96 dpi and scaled to the density
// the splash is shown at.
struct Splash {
    AgentState& agent;
    const LegacyLibrary& legacy;
    const Backgrounds& backgrounds;
    Row rows[kRowCount];
    int revealedCount = 0;
    GdiObject font;
    int dpi = kBaseDpi;
    POINT anchor = {};  // the title's place in the template, at 96 dpi
    struct Text {
        int id;
        SIZE size;  // the template's, at 96 dpi
    };
    std::vector<Text> texts{};  // the labels and status lines
};

// A picture's size at the splash's density.
SIZE BitmapSize(HGDIOBJ bitmap, int dpi) {
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof(info), &info)) return SIZE{0, 0};
    return SIZE{Scale(info.bmWidth, dpi), Scale(info.bmHeight, dpi)};
}

void Blit(HDC dc, HGDIOBJ bitmap, int x, int y, int dpi) {
    const SIZE size = BitmapSize(bitmap, dpi);
    DrawBitmapScaled(dc, bitmap, x, y, size.cx, size.cy);
}

RECT ControlRect(HWND dialog, int id) {
    RECT rect{};
    HWND control = GetDlgItem(dialog, id);
    if (!control) return rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Notes the text controls' sizes at 96 dpi: the template's dialog units are
// at the density the splash starts at, and a later one scales them.
void NoteTextSizes(HWND dialog, Splash& splash) {
    std::vector<int> ids = {VD_SPLASH_TITLE, VD_SPLASH_PICTURE_LABEL, VD_SPLASH_STATUS_LABEL};
    for (const RowSpec& row : kRows) ids.push_back(row.textControl);
    for (int id : ids) {
        const RECT r = ControlRect(dialog, id);
        splash.texts.push_back({id, SIZE{MulDiv(r.right - r.left, kBaseDpi, splash.dpi),
                                         MulDiv(r.bottom - r.top, kBaseDpi, splash.dpi)}});
    }
}

// A text control at (x, y), its size at the splash's density.
void PlaceText(HWND dialog, const Splash& splash, int id, int x, int y) {
    for (const Splash::Text& text : splash.texts)
        if (text.id == id)
            SetWindowPos(GetDlgItem(dialog, id), nullptr, x, y, Scale(text.size.cx, splash.dpi),
                         Scale(text.size.cy, splash.dpi), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Bold Arial, -((2 x 96) / 100 + 10) = -11 units high at 96 dpi and scaled
// like the rest of the splash, in the ANSI code page's character set.
GdiObject CreateSplashFont(int dpi) {
    const int height = -Scale((2 * kBaseDpi) / 100 + 10, dpi);
    CHARSETINFO charset{};
    const BYTE set = TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(GetACP())), &charset,
                                          TCI_SRCCODEPAGE)
                         ? static_cast<BYTE>(charset.ciCharset)
                         : DEFAULT_CHARSET;
    return GdiObject(CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, set, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial"));
}

BOOL CALLBACK ApplyFont(HWND control, LPARAM font) {
    SendMessageA(control, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
}

void PlanRows(Splash& splash) {
    for (int row = 0; row < kRowCount; ++row) {
        Row& r = splash.rows[row];
        r.plan = PlanRow(row, GatherRowFacts(row, splash.legacy));
        if (!r.plan.revealed) continue;
        r.picture = LoadRowPicture(row, r.plan, splash.agent.resources);
        r.status = RowStatusLine(row, r.plan, splash.agent.resources, kStatusCapacity);
    }
}

void ApplySplashFont(HWND dialog, Splash& splash) {
    splash.font = CreateSplashFont(splash.dpi);
    if (splash.font) EnumChildWindows(dialog, ApplyFont, reinterpret_cast<LPARAM>(splash.font.get()));
}

// The window around the background's size at the splash's density.
SIZE WindowSize(HWND dialog, const Splash& splash) {
    const SIZE size = BitmapSize(splash.backgrounds.whole.get(), splash.dpi);
    RECT client{0, 0, size.cx, size.cy};
    AdjustWindowRectEx(&client, GetWindowLongA(dialog, GWL_STYLE), FALSE, GetWindowLongA(dialog, GWL_EXSTYLE));
    return SIZE{client.right - client.left, client.bottom - client.top};
}

void CentreOnWorkArea(HWND dialog, SIZE size) {
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(dialog, nullptr, work.left + (work.right - work.left - size.cx) / 2,
                 work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The labels sit relative to the title's place in the template, and the rows
// to reveal line up after them, each picture control the size of its picture.
void PlaceControls(HWND dialog, const Splash& splash) {
    const int dpi = splash.dpi;
    const int left = Scale(splash.anchor.x + 33, dpi), top = Scale(splash.anchor.y, dpi);
    const int pictureTop = top + Scale(74, dpi), statusTop = top + Scale(124, dpi);
    PlaceText(dialog, splash, VD_SPLASH_TITLE, left, top + Scale(28, dpi));
    PlaceText(dialog, splash, VD_SPLASH_PICTURE_LABEL, left, pictureTop);
    PlaceText(dialog, splash, VD_SPLASH_STATUS_LABEL, left, statusTop);
    int pictureX = left, textY = statusTop;
    for (int row = 0; row < kRowCount; ++row) {
        const Row& r = splash.rows[row];
        HWND picture = GetDlgItem(dialog, kRows[row].pictureControl);
        ShowWindow(picture, r.shown ? SW_SHOW : SW_HIDE);
        ShowWindow(GetDlgItem(dialog, kRows[row].textControl), r.shown ? SW_SHOW : SW_HIDE);
        if (!r.plan.revealed) continue;
        pictureX += Scale(kPictureStep, dpi);
        textY += Scale(kTextStep, dpi);
        const SIZE size = BitmapSize(r.picture.get(), dpi);
        SetWindowPos(picture, nullptr, pictureX, pictureTop, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        PlaceText(dialog, splash, kRows[row].textControl, left, textY);
    }
}

// A new density: the splash takes the place the system suggests (else keeps
// its own) and is drawn again at it.
void FollowDensity(HWND dialog, Splash& splash, WPARAM wParam, LPARAM lParam) {
    DpiChange change;
    if (!ReadDpiChange(dialog, wParam, lParam, &change)) return;
    splash.dpi = change.dpi;
    ApplySplashFont(dialog, splash);
    const SIZE size = WindowSize(dialog, splash);
    TakeDpiPlace(dialog, change, size.cx, size.cy);
    PlaceControls(dialog, splash);
    InvalidateRect(dialog, nullptr, TRUE);
}

void RevealNextRow(HWND dialog, Splash& splash) {
    KillTimer(dialog, kRevealTimer);
    for (int row = 0; row < kRowCount; ++row) {
        Row& r = splash.rows[row];
        if (!r.plan.revealed || r.shown) continue;
        r.shown = true;
        ++splash.revealedCount;
        SetDlgItemTextA(dialog, kRows[row].textControl, r.status.c_str());
        ShowWindow(GetDlgItem(dialog, kRows[row].pictureControl), SW_SHOW);
        ShowWindow(GetDlgItem(dialog, kRows[row].textControl), SW_SHOW);
        InvalidateRect(dialog, nullptr, TRUE);
        UpdateWindow(dialog);
        SetTimer(dialog, kRevealTimer, splash.revealedCount == kRowCount ? kLastRowMs : kRevealMs, nullptr);
        return;
    }
    EndDialog(dialog, IDOK);
}

void PaintBackground(HWND dialog, HDC dc, const Splash& splash) {
    const int dpi = splash.dpi;
    Blit(dc, splash.backgrounds.whole.get(), 0, 0, dpi);
    const RECT pictures = ControlRect(dialog, VD_SPLASH_PICTURE_LABEL);
    const RECT status = ControlRect(dialog, VD_SPLASH_STATUS_LABEL);
    Blit(dc, splash.backgrounds.pictureBand.get(), 0, pictures.top - Scale(4, dpi), dpi);
    Blit(dc, splash.backgrounds.statusBand.get(), 0, status.top - Scale(4, dpi), dpi);
    for (int row = 0; row < kRowCount; ++row) {
        const Row& r = splash.rows[row];
        if (!r.shown || !r.picture) continue;
        const RECT place = ControlRect(dialog, kRows[row].pictureControl);
        Blit(dc, r.picture.get(), place.left, place.top, dpi);
    }
}

INT_PTR OnInitDialog(HWND dialog, Splash* splash) {
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(splash));
    PlanRows(*splash);
    splash->dpi = WindowDpi(dialog);
    // The template's dialog units are already at the screen's density.
    const RECT title = ControlRect(dialog, VD_SPLASH_TITLE);
    splash->anchor = POINT{MulDiv(title.left, kBaseDpi, splash->dpi), MulDiv(title.top, kBaseDpi, splash->dpi)};
    NoteTextSizes(dialog, *splash);
    ApplySplashFont(dialog, *splash);
    CentreOnWorkArea(dialog, WindowSize(dialog, *splash));
    PlaceControls(dialog, *splash);
    SetTimer(dialog, kRevealTimer, kRevealMs, nullptr);
    return TRUE;
}

INT_PTR CALLBACK SplashProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        auto* splash = reinterpret_cast<Splash*>(GetWindowLongPtrA(dialog, DWLP_USER));
        switch (message) {
        case WM_INITDIALOG:
            // Only the creation's own carries the splash; one from elsewhere carries any address.
            if (!SentByOwnThread(dialog, message, wParam)) return FALSE;
            return OnInitDialog(dialog, reinterpret_cast<Splash*>(lParam));
        case WM_TIMER:
            if (splash && wParam == kRevealTimer) RevealNextRow(dialog, *splash);
            return TRUE;
        case WM_ERASEBKGND:
            if (!splash) return FALSE;
            PaintBackground(dialog, reinterpret_cast<HDC>(wParam), *splash);
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
            return TRUE;
        case WM_COMMAND:
            // No buttons: Esc (and Enter) let the user skip the rest of the splash.
            if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        case WM_DPICHANGED:
            if (splash) FollowDensity(dialog, *splash, wParam, lParam);
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
            return TRUE;
        case WM_CTLCOLORSTATIC:
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
            return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
        case WM_DESTROY:
            KillTimer(dialog, kRevealTimer);
            return FALSE;
        }
    } catch (...) {
        EndDialog(dialog, IDABORT);  // a splash that cannot go on simply ends
    }
    return FALSE;
}

}  // namespace

void ShowBuiltInSplash(AgentState& agent, const LegacyLibrary& legacy) {
    Sleep(kWaitBeforeMs);
    if (agent.ShutdownBegun()) return;
    Backgrounds backgrounds;
    backgrounds.whole.reset(agent.resources.LoadModuleImage(VD_SPLASH_BACKGROUND, IMAGE_BITMAP, 0, 0, 0));
    backgrounds.pictureBand.reset(agent.resources.LoadModuleImage(VD_SPLASH_PICTURE_BAND, IMAGE_BITMAP, 0, 0, 0));
    backgrounds.statusBand.reset(agent.resources.LoadModuleImage(VD_SPLASH_STATUS_BAND, IMAGE_BITMAP, 0, 0, 0));
    if (!backgrounds.complete() || !agent.resources.module()) return;
    Splash splash{agent, legacy, backgrounds, {}, 0, GdiObject()};
    MessageOriginWatch watch;
    DialogBoxParamA(agent.resources.module(), MAKEINTRESOURCEA(VD_SPLASH_DIALOG), GetDesktopWindow(), SplashProc,
                    reinterpret_cast<LPARAM>(&splash));
}

}  // namespace vd::agent::splash
