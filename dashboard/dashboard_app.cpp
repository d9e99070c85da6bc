/*
 * Runs the dashboard's hidden main window and the controllers its commands start. Any thread
 * appends a record (a command, a host event or a dialog completion) to queue_ under queueLock_,
 * then posts a bare message as a bell. The window procedure on the main thread drains every record
 * of that message's kind. Commands create or reuse one controller per code through the factory,
 * and completions remove and stop it. The busy counter follows started controllers, and
 * ReleaseBusy posts WM_QUIT when it falls to 0.
 */
#include "dashboard/dashboard_app.h"

#include <string.h>

#include <new>

#include "support/message_origin.h"
#include "support/result_log.h"
#include "support/settings.h"

namespace vd::dash {

namespace {

// Empty when ModuleDirectory reports failure.
std::string OwnDirectory() {
    char directory[MAX_PATH] = "";
    DWORD size = sizeof(directory);
    return ModuleDirectory(directory, &size) == 0 ? directory : std::string();
}

// A result equal to the buffer size means the path was cut, so only a shorter one counts;
// otherwise the result is empty.
std::string OwnPath() {
    char path[MAX_PATH] = "";
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    return n && n < sizeof(path) ? path : std::string();
}

}  // namespace

DashboardApp::DashboardApp(ControllerFactory factory)
    : factory_(factory), programDir_(OwnDirectory()), programPath_(OwnPath()) {}

// Records still queued own their VARIANT, so each one is cleared here.
DashboardApp::~DashboardApp() {
    DestroyMainWindow();
    for (PostedRecord& record : queue_) VariantClear(&record.event);
}

DWORD DashboardApp::CreateMainWindow() {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kDashboardInstanceName;
    windowClass_ = RegisterClassA(&windowClass);
    if (!windowClass_) return GetLastError();
    MessageOriginWatch watch;  // tells the creation's WM_NCCREATE from forged ones
    // `this` goes in as the creation parameter, which WindowProc stores in GWLP_USERDATA at
    // WM_NCCREATE.
    window_ = CreateWindowExA(0, kDashboardInstanceName, kDashboardInstanceName, WS_OVERLAPPEDWINDOW,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              windowClass.hInstance, this);
    if (!window_) return GetLastError();
    // The window stays hidden; it receives the bell messages and WM_COPYDATA.
    ShowWindow(window_, SW_HIDE);
    return 0;
}

void DashboardApp::DestroyMainWindow() {
    // Controllers go first: the page's host and the dialogs refer to the window.
    while (!controllers_.empty()) {
        std::unique_ptr<CommandController> controller = std::move(controllers_.begin()->second);
        controllers_.erase(controllers_.begin());
        // A controller whose thread would not end stays allocated: the process is ending.
        if (controller->Stop() == ERROR_TIMEOUT) controller.release();
    }
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    // The class is unregistered after DestroyWindow, since a class with a live window cannot be
    // unregistered.
    if (windowClass_) UnregisterClassA(kDashboardInstanceName, GetModuleHandleA(nullptr));
    windowClass_ = 0;
}

// A page never set reads as the PageWindowInfo defaults, 800 by 600.
PageWindowInfo DashboardApp::PageWindow(const std::string& page) const {
    const auto found = pages_.find(page);
    return found == pages_.end() ? PageWindowInfo() : found->second;
}

std::string DashboardApp::Message(DWORD id) const {
    char text[1024] = "";
    resources_.FormatModuleMessage(id, text, sizeof(text), nullptr);
    return text;
}

void DashboardApp::ReleaseBusy() {
    // Without a window, reaching 0 posts nothing.
    if (InterlockedDecrement(&busy_) == 0 && window_) PostMessageA(window_, WM_QUIT, 0, 0);
}

// The record enters the queue before the bell rings, so the drain that the bell triggers finds it.
// On either failure the record's VARIANT is already cleared, so the caller must not clear it
// again.
bool DashboardApp::Enqueue(PostedRecord& record, WPARAM bellValue) {
    CriticalSectionLock lock(queueLock_);
    try {
        queue_.push_back(record);
    } catch (const std::bad_alloc&) {
        VariantClear(&record.event);
        return false;
    }
    // The post happens while the lock is still held, so on failure queue_.back() is surely the
    // record just pushed.
    if (window_ && PostMessageA(window_, record.message, bellValue, 0)) return true;
    VariantClear(&queue_.back().event);
    queue_.pop_back();
    return false;
}

bool DashboardApp::PostCommand(const DashboardCommand& command) {
    PostedRecord record;
    VariantInit(&record.event);
    record.message = WM_DASH_COMMAND;
    record.command = command;
    return Enqueue(record, 0);
}

bool DashboardApp::PostHostEvent(LONG code, const VARIANT& event) {
    PostedRecord record;
    VariantInit(&record.event);
    record.message = WM_DASH_HOST_EVENT;
    record.code = code;
    // A full copy (by-reference values resolved), cleared whichever way the record goes.
    if (FAILED(VariantCopyInd(&record.event, const_cast<VARIANT*>(&event)))) VariantInit(&record.event);
    // The code rides in wParam only for information; nothing in the drain reads the message
    // parameters.
    return Enqueue(record, WPARAM(code));
}

bool DashboardApp::PostDialogDone(LONG code, DWORD_PTR result) {
    PostedRecord record;
    VariantInit(&record.event);
    record.message = WM_DASH_DIALOG_DONE;
    record.code = code;
    record.result = result;
    return Enqueue(record, WPARAM(code));
}

// Takes every waiting record of this message's kind, in order.
void DashboardApp::DrainQueue(UINT message) {
    // One record is taken per lock and consumed outside it, so other threads can keep queueing
    // while a command runs. Records of the same kind added meanwhile are drained in this same
    // call.
    for (;;) {
        PostedRecord record;
        VariantInit(&record.event);
        {
            CriticalSectionLock lock(queueLock_);
            auto found = queue_.begin();
            while (found != queue_.end() && found->message != message) ++found;
            if (found == queue_.end()) return;
            record = *found;  // the VARIANT moves with the record
            queue_.erase(found);
        }
        Consume(record);
        VariantClear(&record.event);
    }
}

// Host events (result 0) and dialog completions both finish the controller of their code; a record
// with code 0 is dropped.
void DashboardApp::Consume(PostedRecord& record) {
    if (record.message == WM_DASH_COMMAND) {
        if (const DWORD failed = RunCommand(record.command)) LogCommandFailure(record.command, failed);
        return;
    }
    if (record.code) FinishController(record.code, record.result);
}

// A command that could not be shown ends the dashboard once nothing else
// is open: the reason goes where the agent logs, since the dashboard keeps
// no log of its own.
void DashboardApp::LogCommandFailure(const DashboardCommand& command, DWORD error) {
    ResultLog log;
    if (log.Init(kAgentLogCategory))
        log.Format(kAgentLogCategory, "Dashboard: command %ld (tab %ld) could not be shown; error 0x%08lX",
                   static_cast<long>(command.command), static_cast<long>(command.tab),
                   static_cast<unsigned long>(error));
}

CommandController* DashboardApp::Controller(LONG code) const {
    const auto found = controllers_.find(code);
    return found == controllers_.end() ? nullptr : found->second.get();
}

// Stops a controller that is not (or no longer) in the map and gives back
// its start count.
void DashboardApp::DiscardController(std::unique_ptr<CommandController> controller) {
    // The controller stops before it is destroyed, and ReleaseBusy returns the count taken before
    // its Start.
    controller->Stop();
    controller.reset();
    ReleaseBusy();
}

// Busy counting example: a new page controller gets count 1 before Start and a second count when
// stored after Show, so 2 in total. FinishController or a failed Show returns both, and at 0 the
// loop ends.
DWORD DashboardApp::RunCommand(const DashboardCommand& command) {
    try {
        std::unique_ptr<CommandController> fresh;
        CommandController* controller = Controller(command.command);
        if (!controller) {
            // A missing factory counts like a failed one and returns DASH_ERR_NO_MEMORY.
            fresh = factory_ ? factory_(*this, command.command) : nullptr;
            if (!fresh) return DASH_ERR_NO_MEMORY;
            AddBusy();
            const DWORD started = fresh->Start();
            if (started) {
                DiscardController(std::move(fresh));
                return started;
            }
            controller = fresh.get();
        }
        const DWORD shown = controller->Show(command.tab);
        if (shown) {
            if (!fresh) {
                // An existing controller whose Show fails leaves the map. ReleaseBusy returns the
                // count from storing it, and DiscardController returns the one from its Start.
                fresh = std::move(controllers_[command.command]);
                controllers_.erase(command.command);
                ReleaseBusy();
            }
            DiscardController(std::move(fresh));
            return shown;
        }
        // A new controller is stored only after a successful Show, taking its second count.
        if (fresh) {
            controllers_[command.command] = std::move(fresh);
            AddBusy();
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DASH_ERR_NO_MEMORY;
    }
}

// An unknown code, already finished or never stored, is ignored. OnFinished runs with the
// controller already out of the map, then both of its counts are returned.
void DashboardApp::FinishController(LONG code, DWORD_PTR result) {
    const auto found = controllers_.find(code);
    if (found == controllers_.end()) return;
    std::unique_ptr<CommandController> controller = std::move(found->second);
    controllers_.erase(found);
    controller->OnFinished(result);
    ReleaseBusy();
    DiscardController(std::move(controller));
}

LRESULT CALLBACK DashboardApp::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (message == WM_NCCREATE) {
            // Only the creation's own carries the program's object; nothing reads another's.
            if (!SentByOwnThread(window, message, wParam)) return FALSE;
            auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* app = reinterpret_cast<DashboardApp*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // Only the window this object created reaches Handle; messages before WM_NCCREATE, or for
        // another window, go to DefWindowProcA.
        if (app && app->window_ == window) return app->Handle(message, wParam, lParam);
        return DefWindowProcA(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

LRESULT DashboardApp::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COPYDATA: {
            // Another dashboard's start: exactly one 8-byte command record.
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (!data || data->dwData != 0 || data->cbData != sizeof(DashboardCommand) || !data->lpData)
                return FALSE;
            DashboardCommand command;
            // memcpy reads the record without assuming lpData is aligned for DashboardCommand.
            memcpy(&command, data->lpData, sizeof(command));
            // The command is queued rather than run here, so the sender's SendMessage returns
            // without waiting for the page.
            return PostCommand(command) ? TRUE : FALSE;
        }
        case WM_DASH_COMMAND:
        case WM_DASH_HOST_EVENT:
        case WM_DASH_DIALOG_DONE:
            // All records of this kind are drained, so a bell whose record an earlier drain
            // already took finds nothing and returns.
            DrainQueue(message);
            return 0;
        default:
            return DefWindowProcA(window_, message, wParam, lParam);
    }
}

}  // namespace vd::dash
