#pragma once
// The agent's process-wide state: created before anything else, living until
// exit. The main thread owns the window, the tray icon, the menu model and the
// class object; worker threads reach it only through posted or sent window
// messages, the module lock, and the two lists under `listLock`.
#include <windows.h>

#include <string>
#include <vector>

#include "adf.h"
#include "app_state.h"
#include "menu_model.h"
#include "owners.h"
#include "resource_module.h"
#include "result_log.h"
#include "startup_options.h"

namespace vd::agent {

extern const char kMainWindowClass[];  // "VdAgent_Main_Hidden_Window" (class and title)
extern const char kInstanceSemaphore[];  // "_###_VDAGENT_Client_###_"

// Window messages of the agent's internal protocol (posted to the hidden window).
constexpr UINT WM_AGENT_TRAY = WM_USER + 100;        // tray icon callback, lParam the mouse message
constexpr UINT WM_AGENT_REFRESH_ICON = WM_USER + 101;
constexpr UINT WM_AGENT_ADOPT_MENU = WM_USER + 103;  // lParam a MenuModel*, sent by the rebuild thread

// Commands (low word of WM_COMMAND, high word 0).
enum AgentCommand : WORD {
    kCmdStartHandler = 100,   // lParam: wide string taken over by the command
    kCmdExit = 102,
    kCmdOpenDashboard = 103,
    kCmdSupportLink = 107,
    kCmdDashboardKdr = 701,
    kCmdDashboardTwl = 702,
    kCmdDashboardJyn = 703,
    kCmdDashboardUpdate = 704,
    kCmdDashboardGxe = 705,
};

// Owns one critical section for its lifetime.
class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    CRITICAL_SECTION* get() { return &section_; }

private:
    CRITICAL_SECTION section_;
};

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

    void Log(const char* text) { log.Line(kAgentLogCategory, text); }
};

// The one state of this process.
AgentState& Agent();

}  // namespace vd::agent
