#pragma once
// The update options (command 4001): a dialog with "update now", the
// automatic-update settings and from there the alert options, run modally on
// a thread of its own while the main thread keeps serving the page.
#include <windows.h>

#include <atomic>
#include <string>

#include "dashboard/controller.h"
#include "support/owners.h"
#include "support/worker_thread.h"

namespace vd::dash {

class DashboardApp;

// Resource-module dialog templates and their controls.
enum : int {
    IDD_UPDATE_OPTIONS = 7008,
    IDC_UPDATE_NOW = 1000,
    IDC_UPDATE_SETTINGS = 1001,
    IDC_UPDATE_CLOSE = 1006,
    IDC_UPDATE_TEXT = 1010,

    IDD_UPDATE_SETTINGS = 7001,
    IDC_AUTO_OFF = 1005,        // 0
    IDC_AUTO_CHECK = 1004,      // 1
    IDC_AUTO_DOWNLOAD = 5133,   // 2
    IDC_AUTO_INSTALL = 5134,    // 3
    IDC_SETTINGS_OK = 1002,
    IDC_SETTINGS_CANCEL = 1009,
    IDC_SETTINGS_ALERTS = 1003,

    IDD_ALERT_OPTIONS = 248,
    IDC_ALERTS_SHOW = 5141,
    IDC_ALERTS_HIDE = 5142,
    IDC_ALERTS_SECURITY_SOUND = 5143,
    IDC_ALERTS_UPDATE_SOUND = 5144,
    IDC_ALERTS_OK = 5137,
    IDC_ALERTS_CANCEL = 5138,
};

// Resource-module messages of the dialogs.
enum : DWORD {
    MSG_UPDATE_OPTIONS_TITLE = 15,
    MSG_SETTINGS_TITLE = 1007,
    MSG_UPDATE_OPTIONS_TEXT = 1011,
    MSG_UPDATE_OPTIONS_HEADER = 1012,
    MSG_SETTINGS_HEADER = 1013,
    MSG_ALERTS_HEADER = 1047,
};

class UpdateOptionsController : public CommandController {
public:
    explicit UpdateOptionsController(DashboardApp& app);
    ~UpdateOptionsController() override;

    DWORD Start() override;
    // Ends a dialog thread still running (bounded); ERROR_TIMEOUT when it did not end.
    DWORD Stop() override;
    // The tab is ignored; always 0.
    DWORD Show(LONG tab) override;
    // 0 when the dialog was asked forward, else why not (no dialog open).
    DWORD Activate() override;
    DWORD OnFinished(DWORD_PTR result) override;
    virtual DWORD RunDialog();

    // The dialogs' side (their own thread).
    DashboardApp& app() { return app_; }
    const std::string& title() const { return title_; }
    void SetDialog(HWND dialog) { dialog_.store(dialog); }
    // The settings or alert options dialog in front of the update options, or null.
    void SetFrontDialog(HWND dialog) { front_.store(dialog); }
    HWND dialog() const { return dialog_.load(); }
    HWND frontDialog() const { return front_.load(); }

private:
    void RunThread();

    DashboardApp& app_;
    Handle startEvent_;
    WorkerThread thread_;
    // Written by the dialog thread (and cleared when the dialog goes), read by the main thread.
    std::atomic<HWND> dialog_{nullptr};
    std::atomic<HWND> front_{nullptr};
    std::string title_;
};

// Brings a window to the foreground even from a thread that is not in front.
void BringToFront(HWND window);

}  // namespace vd::dash
