#pragma once
// The agent's process-wide state: created before anything else, living until
// exit. The main thread owns the window, the tray icon, the menu model and the
// class object; worker threads reach it only through posted or sent window
// messages, the module lock, and the two lists under `listLock`.
#include <windows.h>

#include <string>
#include <vector>

#include "adf/adf.h"
#include "interfaces/agent_window.h"
#include "app_state.h"
#include "adf/menu_model.h"
#include "support/hand_off_table.h"
#include "support/keyed_object.h"
#include "support/owners.h"
#include "support/resource_module.h"
#include "support/result_log.h"
#include "support/worker_thread.h"
#include "startup_options.h"

namespace vd::agent {

class AgentState {
public:
    ResultLog log;
    ResourceModule resources;
    char programDir[MAX_PATH] = "";
    char productName[MAX_PATH] = "";  // message 1, every caption
    char tooltip[MAX_PATH] = "";      // customization "Tooltip", default the product name
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    Handle semaphore;
    StartupOptions options;
    AgentFlags flags;
    UINT taskbarCreatedMessage = 0;

    volatile LONG lockCount = 0;
    volatile LONG closingCount = 0;  // nonzero once shutdown began
    bool exitPromptShowing = false;

    ComPtr<adf::MenuModel> menu;  // replaced as a whole by a rebuild
    volatile LONG menuRebuildRequests = 0;  // not yet served by a rebuild
    volatile LONG menuRebuildRuns = 0;      // 1 while the rebuild thread runs (from the first request on)
    Handle menuRebuildWake;                 // set by each request and by the shutdown

    // Splash, welcome wizard, installer event, scheduled update start; the
    // teardown ends it before the process does.
    WorkerThread startup;

    // Pointers the agent hands to its own window (the start request of
    // command 100, a rebuilt menu model): the window acts on an lParam only
    // when it takes it out of this table.
    HandOffTable handOffs;

    // The main thread's kept factories of running applications (its icon
    // state polls and popup menus); the teardown clears them before COM ends.
    RunningKeyedFactories mainThreadRunning;

    // The COM class object's registrations (kept by the agent's COM server).
    DWORD classObjectCookie = 0;
    DWORD runningObjectCookie = 0;

    // Guarded by listLock: the applications asking for attention and the
    // applications whose icon state is polled.
    CriticalSection listLock;
    std::vector<std::string> attentionList;
    std::vector<adf::IconStateEntry> iconStates;

    // Module lock: worker threads and strong COM connections hold one; the
    // last Unlock ends the message loop.
    void Lock();
    void Unlock();

    bool ShutdownBegun() const { return closingCount != 0; }
    void Log(const char* text) { log.Line(kAgentLogCategory, text); }
};

// Releases one module lock at the end of its scope: a worker thread takes
// over the lock its starter took, and gives it back however it ends.
class ModuleLockRelease {
public:
    explicit ModuleLockRelease(AgentState& agent) : agent_(agent) {}
    ModuleLockRelease(const ModuleLockRelease&) = delete;
    ModuleLockRelease& operator=(const ModuleLockRelease&) = delete;
    ~ModuleLockRelease() { agent_.Unlock(); }

private:
    AgentState& agent_;
};

// The one state of this process.
AgentState& Agent();

}  // namespace vd::agent
