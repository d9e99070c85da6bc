#include "dashboard/update_options.h"

#include "dashboard/dashboard_app.h"
#include "interfaces/dashboard_window.h"
#include "dashboard/settings_dialogs.h"
#include "support/message_origin.h"
#include "support/process.h"

namespace vd::dash {

namespace {

// How long the end of the program waits for the dialog thread: long enough
// for an accepted change to reach the update manager, which may first have
// to start.
constexpr DWORD kEndDialogWaitMs = 15000;

// Starts "<program folder>\VdUpdate.exe /Manual"; a failed start is not reported.
void StartManualUpdate(const std::string& programDir) { StartProcess(QuotedProgram(programDir + "\\VdUpdate.exe") + " /Manual"); }

void OpenOptions(HWND dialog, UpdateOptionsController* controller) {
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(controller));
    controller->SetDialog(dialog);
    SetWindowTextA(dialog, controller->title().c_str());
    DashboardApp& app = controller->app();
    char text[780] = "";
    app.resources().FormatModuleMessage(MSG_UPDATE_OPTIONS_TEXT, text, sizeof(text), nullptr);
    SetDlgItemTextA(dialog, IDC_UPDATE_TEXT, text);
    SetDialogHeader(dialog, app.Message(MSG_UPDATE_OPTIONS_HEADER));
    BringToFront(dialog);
}

INT_PTR CALLBACK OptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        auto* controller = reinterpret_cast<UpdateOptionsController*>(GetWindowLongPtrA(dialog, DWLP_USER));
        switch (message) {
            case WM_INITDIALOG:
                if (!SentByOwnThread(dialog, message, wParam)) return FALSE;  // an address from elsewhere
                if (!lParam) {
                    EndDialog(dialog, IDC_UPDATE_CLOSE);
                    return TRUE;
                }
                OpenOptions(dialog, reinterpret_cast<UpdateOptionsController*>(lParam));
                return TRUE;
            case WM_COMMAND:
                if (!controller) return FALSE;
                switch (LOWORD(wParam)) {
                    case IDCANCEL:
                    case IDC_UPDATE_CLOSE:
                        EndDialog(dialog, IDC_UPDATE_CLOSE);
                        return TRUE;
                    case IDC_UPDATE_NOW:
                        StartManualUpdate(controller->app().programDir());
                        EndDialog(dialog, IDC_UPDATE_NOW);
                        return TRUE;
                    case IDC_UPDATE_SETTINGS:
                        RunUpdateSettings(*controller, dialog);
                        SetFocus(GetDlgItem(dialog, IDC_UPDATE_CLOSE));
                        return TRUE;
                }
                return FALSE;
            case WM_DASH_ACTIVATE_DIALOG:
                if (controller) {
                    HWND front = controller->frontDialog();
                    BringToFront(front ? front : dialog);
                }
                return TRUE;
            case WM_DASH_END_DIALOG:
                // Each modal loop ends once the one above it has returned.
                if (controller)
                    for (HWND front = controller->frontDialog(); front && front != dialog;
                         front = GetWindow(front, GW_OWNER))
                        SendMessageA(front, WM_COMMAND, IDCANCEL, 0);
                EndDialog(dialog, IDC_UPDATE_CLOSE);
                return TRUE;
            case WM_DESTROY:
                // The main thread must never post to a window that is gone.
                if (controller) controller->SetDialog(nullptr);
                return FALSE;
        }
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

void BringToFront(HWND window) {
    if (!window) return;
    HWND foreground = GetForegroundWindow();
    const DWORD foregroundThread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    const DWORD thisThread = GetCurrentThreadId();
    if (foregroundThread && foregroundThread != thisThread && AttachThreadInput(thisThread, foregroundThread, TRUE)) {
        SetForegroundWindow(window);
        AttachThreadInput(thisThread, foregroundThread, FALSE);
    } else {
        SetForegroundWindow(window);
    }
}

UpdateOptionsController::UpdateOptionsController(DashboardApp& app)
    : CommandController(WM_DASH_DIALOG_DONE, DASH_CMD_UPDATE), app_(app) {
    char title[MAX_PATH] = "";
    app.resources().FormatModuleMessage(MSG_UPDATE_OPTIONS_TITLE, title, sizeof(title), nullptr);
    title_ = title;
}

UpdateOptionsController::~UpdateOptionsController() { Stop(); }

DWORD UpdateOptionsController::Start() {
    startEvent_.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!startEvent_) return 1014;
    if (thread_.Start([this] { RunThread(); }) != 0) return 1014;
    const DWORD waited = WaitForSingleObject(startEvent_.get(), INFINITE);
    startEvent_.reset();
    return waited == WAIT_OBJECT_0 ? 0 : 1014;
}

void UpdateOptionsController::RunThread() {
    DashboardApp& app = app_;
    app.AddBusy();
    SetEvent(startEvent_.get());
    DWORD result = ERROR_INTERNAL_ERROR;
    try {
        result = RunDialog();
    } catch (...) {
    }
    // After this post the main thread may destroy the controller: only the app is used below.
    app.PostDialogDone(DASH_CMD_UPDATE, result);
    app.ReleaseBusy();
}

DWORD UpdateOptionsController::RunDialog() {
    MessageOriginWatch watch;  // for the WM_INITDIALOG of this dialog and of the settings dialogs it opens
    DialogBoxParamA(app_.resources().module(), MAKEINTRESOURCEA(IDD_UPDATE_OPTIONS), nullptr, OptionsProc,
                    reinterpret_cast<LPARAM>(this));
    return GetLastError();
}

DWORD UpdateOptionsController::Stop() {
    // Usually the thread has posted its end and lets go of the program's
    // count right after. When the program ends first (a WM_QUIT from
    // anywhere), its dialogs are closed and a change already accepted is
    // written and handed on before the thread may go with the process.
    if (!thread_.Join(0)) {
        if (HWND dialog = dialog_.load()) PostMessageA(dialog, WM_DASH_END_DIALOG, 0, 0);
        if (!thread_.Join(kEndDialogWaitMs)) return ERROR_TIMEOUT;
    }
    thread_ = WorkerThread();
    startEvent_.reset();
    return 0;
}

DWORD UpdateOptionsController::Show(LONG) {
    Activate();
    return 0;
}

DWORD UpdateOptionsController::Activate() {
    HWND dialog = dialog_.load();
    if (!dialog) return ERROR_INVALID_WINDOW_HANDLE;
    return PostMessageA(dialog, WM_DASH_ACTIVATE_DIALOG, 0, 0) ? 0 : GetLastError();
}

DWORD UpdateOptionsController::OnFinished(DWORD_PTR) { return 0; }

}  // namespace vd::dash
