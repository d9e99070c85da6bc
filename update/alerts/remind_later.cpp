#include "update/alerts/remind_later.h"

#include <string>

#include "interfaces/vduilib.h"
#include "support/message_origin.h"
#include "support/resource_module.h"
#include "support/settings.h"
#include "update/alerts/alert_rules.h"
#include "update/alerts/page_presentation.h"

namespace vd::alerts {

namespace {

constexpr DWORD kHeaderTextId = 60;
constexpr LONG kHeaderPoints = 16;

// Window thread only.
HWND g_dialog = nullptr;
int g_guards = 0;

DWORD StoredMinutes() {
    DWORD minutes = 0;
    if (ReadAgentProtectedDword("Update", "RemindLater", &minutes) != 0) {
        minutes = kDefaultRemindMinutes;
        WriteAgentProtected("Update", "RemindLater", REG_DWORD, &minutes, sizeof(minutes));
    }
    return minutes;
}

void CentreOnWorkArea(HWND dialog) {
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT box;
    GetWindowRect(dialog, &box);
    const int w = box.right - box.left, h = box.bottom - box.top;
    SetWindowPos(dialog, HWND_TOPMOST, work.left + (work.right - work.left - w) / 2,
                 work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE);
}

void FillChoices(HWND dialog, const PresentationContext& context) {
    HWND list = GetDlgItem(dialog, kRemindChoiceList);
    for (const RemindChoice& choice : kRemindChoices) {
        const LRESULT index = SendMessageA(list, CB_ADDSTRING, 0, LPARAM(ModuleText(context, choice.textId).c_str()));
        if (index >= 0) SendMessageA(list, CB_SETITEMDATA, WPARAM(index), LPARAM(choice.minutes));
    }
    SendMessageA(list, CB_SETCURSEL, WPARAM(RemindChoiceIndex(StoredMinutes())), 0);
}

void Initialise(HWND dialog, const PresentationContext& context) {
    g_dialog = dialog;
    const std::string header = ModuleText(context, kHeaderTextId);
    // The short form of the record: its size comes from the structure, so it
    // is right on either architecture.
    DialogSkinParams skin = {};
    skin.cbSize = VDUI_SKIN_SHORT_SIZE;
    skin.pszHeader = header.c_str();
    skin.nFrameWidth = -1;
    skin.nMargin = -1;
    skin.nFontPoints = kHeaderPoints;
    SendMessageA(dialog, WM_VDXP_SETSKIN, 0, reinterpret_cast<LPARAM>(&skin));
    FillChoices(dialog, context);
    CentreOnWorkArea(dialog);
    SetForegroundWindow(dialog);
    SetFocus(GetDlgItem(dialog, kRemindChoiceList));
}

void StoreChoice(HWND dialog) {
    HWND list = GetDlgItem(dialog, kRemindChoiceList);
    const LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    const DWORD minutes = DWORD(SendMessageA(list, CB_GETITEMDATA, WPARAM(index), 0));
    WriteAgentProtected("Update", "RemindLater", REG_DWORD, &minutes, sizeof(minutes));
}

INT_PTR CALLBACK RemindLaterProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        switch (message) {
            case WM_INITDIALOG:
                // Only the creation's own carries the context.
                if (!SentByOwnThread(dialog, message, wParam)) return FALSE;
                Initialise(dialog, *reinterpret_cast<const PresentationContext*>(lParam));
                return FALSE;  // the focus is set
            case WM_COMMAND:
                if (LOWORD(wParam) == IDOK) {
                    StoreChoice(dialog);
                    EndDialog(dialog, IDOK);
                    return TRUE;
                }
                if (LOWORD(wParam) == IDCANCEL) {
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                }
                break;
            case WM_DESTROY:
                if (g_dialog == dialog) g_dialog = nullptr;
                break;
        }
    } catch (...) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

RemindLaterGuard::RemindLaterGuard() { ++g_guards; }
RemindLaterGuard::~RemindLaterGuard() { --g_guards; }

bool RemindLaterGuardSet() { return g_guards > 0 || g_dialog != nullptr; }

void BringRemindLaterForward() {
    if (g_dialog) SetForegroundWindow(g_dialog);
}

INT_PTR ShowRemindLaterDialog(const PresentationContext& context) {
    if (!context.resources || !context.resources->module()) return 0;
    RemindLaterGuard guard;
    MessageOriginWatch watch;
    const INT_PTR result = DialogBoxParamA(context.resources->module(), MAKEINTRESOURCEA(kRemindLaterTemplate), nullptr,
                                           RemindLaterProc, reinterpret_cast<LPARAM>(&context));
    g_dialog = nullptr;
    return result == IDOK || result == IDCANCEL ? result : 0;
}

}  // namespace vd::alerts
