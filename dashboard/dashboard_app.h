#pragma once
// The dashboard program's state: the resource module, the hidden main window
// with its message queue of records, the controllers by command code, the
// page windows' sizes, and the busy counter that ends the program at 0.
#include <windows.h>
#include <oaidl.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "dashboard/command_line.h"
#include "dashboard/controller.h"
#include "interfaces/dashboard_window.h"
#include "support/owners.h"
#include "support/resource_module.h"

namespace vd::dash {

// One record waiting for the main window. The posted message only rings the
// bell; a message from elsewhere finds no record of its kind and is ignored.
struct PostedRecord {
    UINT message = 0;  // WM_DASH_COMMAND, WM_DASH_HOST_EVENT or WM_DASH_DIALOG_DONE
    LONG code = 0;     // command code of the controller (events and dialogs)
    DashboardCommand command{};
    VARIANT event;     // the host event's payload, cleared when the record is consumed
    DWORD_PTR result = 0;
};

class DashboardApp;
// Makes the controller of a command code, or null for a code it does not know.
using ControllerFactory = std::unique_ptr<CommandController> (*)(DashboardApp& app, LONG command);

class DashboardApp {
public:
    explicit DashboardApp(ControllerFactory factory);
    ~DashboardApp();
    DashboardApp(const DashboardApp&) = delete;
    DashboardApp& operator=(const DashboardApp&) = delete;

    ResourceModule& resources() { return resources_; }
    HWND window() const { return window_; }
    const std::string& programDir() const { return programDir_; }  // short form, no trailing backslash
    const std::string& programPath() const { return programPath_; }

    // Window set-up: the class and hidden main window.
    DWORD CreateMainWindow();
    void DestroyMainWindow();
    void SetPageWindow(const std::string& page, const PageWindowInfo& info) { pages_[page] = info; }
    PageWindowInfo PageWindow(const std::string& page) const;

    // Queue a record and ring the main window's bell (any thread). False when
    // the bell cannot be rung; the record is then dropped and cleared.
    bool PostCommand(const DashboardCommand& command);
    bool PostHostEvent(LONG code, const VARIANT& event);
    bool PostDialogDone(LONG code, DWORD_PTR result);

    // The busy counter; a decrement to 0 ends the message loop.
    void AddBusy() { InterlockedIncrement(&busy_); }
    void ReleaseBusy();
    LONG busy() const { return busy_; }

    // Runs one command as the main window does (main thread).
    DWORD RunCommand(const DashboardCommand& command);
    // The controller of a command code, or null.
    CommandController* Controller(LONG code) const;

    // Message text of the resource module (empty when missing).
    std::string Message(DWORD id) const;

private:
    static void LogCommandFailure(const DashboardCommand& command, DWORD error);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool Enqueue(PostedRecord& record, WPARAM bellValue);
    void DrainQueue(UINT message);
    void Consume(PostedRecord& record);
    void FinishController(LONG code, DWORD_PTR result);
    void DiscardController(std::unique_ptr<CommandController> controller);

    ControllerFactory factory_;
    ResourceModule resources_;
    std::string programDir_;
    std::string programPath_;
    ATOM windowClass_ = 0;
    HWND window_ = nullptr;
    volatile LONG busy_ = 0;
    std::map<LONG, std::unique_ptr<CommandController>> controllers_;
    std::map<std::string, PageWindowInfo> pages_;
    CriticalSection queueLock_;
    std::deque<PostedRecord> queue_;
};

}  // namespace vd::dash
