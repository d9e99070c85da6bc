/*
 * Runs the automatic-update settings dialog and, from its alerts button, the nested alert options
 * dialog, both modal on the caller's thread. Each Run function puts its state record on the stack
 * and passes it through DialogBoxParamA. The dialog procedure stores it in DWLP_USER at
 * WM_INITDIALOG and reads it back for later commands. A run holds a busy count and a front-dialog
 * registration for its lifetime, and writes values only when OK changed them.
 */
#include "dashboard/settings_dialogs.h"

#include "dashboard/dashboard_app.h"
#include "interfaces/vduilib.h"
#include "support/message_origin.h"
#include "dashboard/update_manager_link.h"
#include "dashboard/update_options.h"
#include "dashboard/update_values.h"

namespace vd::dash {

namespace {

struct SettingsState {
    UpdateOptionsController* controller;
    std::string title;
    bool changed = false;
    // The automatic-update level: 0 off, 1 check, 2 download, 3 install, per ButtonOfValue and
    // ChosenValue.
    DWORD value = 3;
};

struct AlertState {
    UpdateOptionsController* controller;
    std::string title;
    bool changed = false;
    AlertValues values;
};

template <typename State>
State* StateOf(HWND dialog) {
    // Null until WM_INITDIALOG stores the state, which is why the procedures check state before
    // handling commands.
    return reinterpret_cast<State*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The dialog in front while it is open; the previous one again when it goes.
class FrontDialog {
public:
    // Setting the new front dialog is left to the dialog's open function; this object only
    // restores previous when it is destroyed.
    FrontDialog(UpdateOptionsController& controller, HWND previous)
        : controller_(controller), previous_(previous) {}
    ~FrontDialog() { controller_.SetFrontDialog(previous_); }

private:
    UpdateOptionsController& controller_;
    HWND previous_;
};

// Holds one busy count of the program for a dialog's lifetime.
class BusyHold {
public:
    explicit BusyHold(DashboardApp& app) : app_(app) { app_.AddBusy(); }
    ~BusyHold() { app_.ReleaseBusy(); }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

private:
    DashboardApp& app_;
};

// ---- alert options ----

void OpenAlertOptions(HWND dialog, AlertState* state) {
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    state->controller->SetFrontDialog(dialog);
    SetWindowTextA(dialog, state->title.c_str());
    SetDialogHeader(dialog, state->controller->app().Message(MSG_ALERTS_HEADER));
    const AlertValues values = ReadAlertValues();
    const int shown = values.display ? IDC_ALERTS_SHOW : IDC_ALERTS_HIDE;
    CheckRadioButton(dialog, IDC_ALERTS_SHOW, IDC_ALERTS_HIDE, shown);
    CheckDlgButton(dialog, IDC_ALERTS_SECURITY_SOUND, values.securitySound ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_ALERTS_UPDATE_SOUND, values.updateSound ? BST_CHECKED : BST_UNCHECKED);
    SetFocus(GetDlgItem(dialog, shown));
}

void AcceptAlertOptions(HWND dialog, AlertState* state) {
    AlertValues chosen;
    // When neither radio button is checked, display defaults to 1.
    chosen.display = Checked(dialog, IDC_ALERTS_SHOW) ? 1 : Checked(dialog, IDC_ALERTS_HIDE) ? 0 : 1;
    chosen.securitySound = Checked(dialog, IDC_ALERTS_SECURITY_SOUND) ? 1 : 0;
    chosen.updateSound = Checked(dialog, IDC_ALERTS_UPDATE_SOUND) ? 1 : 0;
    const AlertValues& held = state->values;
    // Sounds are compared as flags, so a stored 2 and a chosen 1 are not a change; only a real
    // difference sets changed and replaces the held values.
    if (chosen.display != held.display || (chosen.securitySound != 0) != (held.securitySound != 0) ||
        (chosen.updateSound != 0) != (held.updateSound != 0)) {
        state->changed = true;
        state->values = chosen;
    }
}

INT_PTR CALLBACK AlertOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        auto* state = StateOf<AlertState>(dialog);
        if (message == WM_INITDIALOG) {
            // The state pointer comes from lParam, so WM_INITDIALOG is acted on only when sent by
            // this thread.
            if (!SentByOwnThread(dialog, message, wParam)) return FALSE;  // an address from elsewhere
            OpenAlertOptions(dialog, reinterpret_cast<AlertState*>(lParam));
            // FALSE keeps the system from moving the focus OpenAlertOptions set.
            return FALSE;  // the focus is set
        }
        if (message != WM_COMMAND || !state) return FALSE;
        switch (LOWORD(wParam)) {
            case IDOK:  // Enter on a check box or option: what OK does
            case IDC_ALERTS_OK:
                AcceptAlertOptions(dialog, state);
                EndDialog(dialog, IDC_ALERTS_OK);
                return TRUE;
            case IDCANCEL:
            case IDC_ALERTS_CANCEL:
                EndDialog(dialog, IDC_ALERTS_CANCEL);
                return TRUE;
        }
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}

void RunAlertOptions(UpdateOptionsController& controller, HWND owner) {
    // The held values start from the registry so AcceptAlertOptions can compare against them.
    AlertState state{&controller, controller.app().Message(MSG_SETTINGS_TITLE), false, ReadAlertValues()};
    BusyHold busy(controller.app());
    FrontDialog front(controller, owner);
    DialogBoxParamA(controller.app().resources().module(), MAKEINTRESOURCEA(IDD_ALERT_OPTIONS), owner,
                    AlertOptionsProc, reinterpret_cast<LPARAM>(&state));
    // Written only after the dialog has closed, and only when OK changed something.
    if (state.changed) WriteAlertValues(state.values);
}

// ---- automatic-update settings ----

int ButtonOfValue(DWORD value) {
    // Any value above 2 maps to install, so a stored 7 shows the install button.
    switch (value) {
        case 0: return IDC_AUTO_OFF;
        case 1: return IDC_AUTO_CHECK;
        case 2: return IDC_AUTO_DOWNLOAD;
        default: return IDC_AUTO_INSTALL;
    }
}

// Returns 3 when none of the other three buttons is checked.
DWORD ChosenValue(HWND dialog) {
    if (Checked(dialog, IDC_AUTO_OFF)) return 0;
    if (Checked(dialog, IDC_AUTO_DOWNLOAD)) return 2;
    if (Checked(dialog, IDC_AUTO_CHECK)) return 1;
    return 3;
}

void OpenUpdateSettings(HWND dialog, SettingsState* state) {
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    state->controller->SetFrontDialog(dialog);
    SetWindowTextA(dialog, state->title.c_str());
    SetDialogHeader(dialog, state->controller->app().Message(MSG_SETTINGS_HEADER));
    const int button = ButtonOfValue(state->value);
    // The four buttons are not one id range, so each is set on its own.
    for (int id : {IDC_AUTO_OFF, IDC_AUTO_CHECK, IDC_AUTO_DOWNLOAD, IDC_AUTO_INSTALL})
        CheckDlgButton(dialog, id, id == button ? BST_CHECKED : BST_UNCHECKED);
    SetFocus(GetDlgItem(dialog, button));
}

INT_PTR CALLBACK UpdateSettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        auto* state = StateOf<SettingsState>(dialog);
        if (message == WM_INITDIALOG) {
            if (!SentByOwnThread(dialog, message, wParam)) return FALSE;  // an address from elsewhere
            OpenUpdateSettings(dialog, reinterpret_cast<SettingsState*>(lParam));
            return FALSE;
        }
        if (message != WM_COMMAND || !state) return FALSE;
        switch (LOWORD(wParam)) {
            case IDOK:  // Enter on an option: what OK does
            case IDC_SETTINGS_OK: {
                const DWORD chosen = ChosenValue(dialog);
                if (chosen != state->value) {
                    state->changed = true;
                    state->value = chosen;
                }
                EndDialog(dialog, IDC_SETTINGS_OK);
                return TRUE;
            }
            case IDCANCEL:
            case IDC_SETTINGS_CANCEL:
                EndDialog(dialog, IDC_SETTINGS_CANCEL);
                return TRUE;
            case IDC_SETTINGS_ALERTS:
                // Nested modal dialog; when it returns, this dialog is made front again and the
                // focus moves to Cancel.
                RunAlertOptions(*state->controller, dialog);
                state->controller->SetFrontDialog(dialog);
                SetFocus(GetDlgItem(dialog, IDC_SETTINGS_CANCEL));
                return TRUE;
        }
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

void SetDialogHeader(HWND dialog, const std::string& text) {
    DialogSkinParams skin = {};
    skin.cbSize = VDUI_SKIN_SHORT_SIZE;
    skin.pszHeader = text.c_str();
    // The -1 values and the 16-point font fill the short skin record that VDUI_SKIN_SHORT_SIZE
    // announces.
    skin.nFrameWidth = -1;
    skin.nMargin = -1;
    skin.nFontPoints = 16;
    // SendMessageA returns only after the dialog has handled the message, so the stack record is
    // valid throughout.
    SendMessageA(dialog, WM_VDXP_SETSKIN, 0, reinterpret_cast<LPARAM>(&skin));
}

void RunUpdateSettings(UpdateOptionsController& controller, HWND owner) {
    const DWORD before = ReadAutoCheck();
    SettingsState state{&controller, controller.app().Message(MSG_SETTINGS_TITLE), false, before};
    {
        BusyHold busy(controller.app());
        // Null as the previous dialog: when the settings close, no dialog stays registered as
        // front.
        FrontDialog front(controller, nullptr);
        DialogBoxParamA(controller.app().resources().module(), MAKEINTRESOURCEA(IDD_UPDATE_SETTINGS), owner,
                        UpdateSettingsProc, reinterpret_cast<LPARAM>(&state));
        // The early return is inside the block, so the busy count and the front registration are
        // still released.
        if (!state.changed) return;
        WriteAutoCheck(state.value);
        // The queue is handed back only on a change from a level with background download to one
        // without.
        if (HasBackgroundDownload(before) && !HasBackgroundDownload(state.value)) ReturnQueuedDownload();
    }
}

}  // namespace vd::dash
