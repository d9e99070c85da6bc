#include "dashboard/update_options.h"

#include <process.h>

#include "dashboard/dashboard_app.h"
#include "interfaces/dashboard_window.h"
#include "dashboard/settings_dialogs.h"

namespace vd::dash {

namespace {

// Starts "<program folder>\VdUpdate.exe /Manual"; a failed start is not reported.
void StartManualUpdate(const std::string& programDir) {
    std::string line = programDir + "\\VdUpdate.exe /Manual";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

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
    thread_.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadMain, this, 0, &threadId_)));
    if (!thread_) return 1014;
    const DWORD waited = WaitForSingleObject(startEvent_.get(), INFINITE);
    startEvent_.reset();
    return waited == WAIT_OBJECT_0 ? 0 : 1014;
}

unsigned __stdcall UpdateOptionsController::ThreadMain(void* parameter) {
    auto* controller = static_cast<UpdateOptionsController*>(parameter);
    DashboardApp& app = controller->app_;
    try {
        app.AddBusy();
        SetEvent(controller->startEvent_.get());
        const DWORD result = controller->RunDialog();
        // After this post the main thread may destroy the controller: only the app is used below.
        app.PostDialogDone(DASH_CMD_UPDATE, result);
    } catch (...) {
        app.PostDialogDone(DASH_CMD_UPDATE, ERROR_INTERNAL_ERROR);
    }
    app.ReleaseBusy();
    return 0;
}

DWORD UpdateOptionsController::RunDialog() {
    DialogBoxParamA(app_.resources().module(), MAKEINTRESOURCEA(IDD_UPDATE_OPTIONS), nullptr, OptionsProc,
                    reinterpret_cast<LPARAM>(this));
    return GetLastError();
}

DWORD UpdateOptionsController::Stop() {
    thread_.reset();
    startEvent_.reset();
    return 0;
}

DWORD UpdateOptionsController::Show(LONG) {
    Activate();
    return 0;
}

DWORD UpdateOptionsController::Activate() {
    if (HWND dialog = dialog_.load()) PostMessageA(dialog, WM_DASH_ACTIVATE_DIALOG, 0, 0);
    return 0;
}

DWORD UpdateOptionsController::OnFinished(DWORD_PTR) { return 0; }

}  // namespace vd::dash
