#include "main_window.h"

#include "customization/customization.h"
#include "agent_features.h"
#include "launch.h"
#include "startup_thread.h"

namespace vd::agent {

namespace {

void ConfirmExit(AgentState& agent) {
    if (agent.exitPromptShowing) return;  // one prompt at a time
    agent.exitPromptShowing = true;
    char question[1024];
    agent.resources.FormatModuleMessage(64, question, sizeof(question), nullptr);
    const int answer = MessageBoxA(agent.window, question, agent.productName,
                                   MB_TOPMOST | MB_SETFOREGROUND | MB_YESNO);
    agent.exitPromptShowing = false;
    if (answer != IDNO) BeginShutdown(agent);
}

const char* DashboardArguments(WORD id) {
    switch (id) {
        case kCmdDashboardKdr: return "/start kdr";
        case kCmdDashboardTwl: return "/start twl";
        case kCmdDashboardJyn: return "/start jyn";
        case kCmdDashboardGxe: return "/start gxe";
        case kCmdDashboardUpdate: return "/update";
        default: return nullptr;
    }
}

// Any process can post to the hidden window: an lParam that the agent did
// not hand over itself is no pointer to act on.
bool TakeHandedOver(AgentState& agent, UINT message, LPARAM lParam, const char* what) {
    if (agent.handOffs.Take(message, reinterpret_cast<void*>(lParam))) return true;
    agent.log.Format(kAgentLogCategory, "Ignored %s: its data was not handed over by the agent.", what);
    return false;
}

void AdoptMenuModel(AgentState& agent, LPARAM lParam) {
    if (!TakeHandedOver(agent, WM_AGENT_ADOPT_MENU, lParam, "a menu model message")) return;
    auto* model = reinterpret_cast<adf::MenuModel*>(lParam);
    model->AddRef();
    agent.menu.reset(model);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    AgentState& agent = Agent();
    switch (message) {
        case WM_CREATE:
            agent.taskbarCreatedMessage = RegisterWindowMessageA("TaskbarCreated");
            break;
        case WM_COMMAND:
            if (HIWORD(wParam) == 0 && RunCommand(agent, LOWORD(wParam), lParam)) return 0;
            break;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) return 0;  // only the Exit command ends the agent
            break;
        case WM_CLOSE:
            // Any process can post it; a destroyed window would leave Shutdown
            // unable to end the message loop.
            return 0;
        case WM_INITMENUPOPUP:
            if (GetMenuItemCount(reinterpret_cast<HMENU>(wParam)) == 0) {
                FillSubmenu(agent, reinterpret_cast<HMENU>(wParam));
                return 0;
            }
            break;
        case WM_AGENT_TRAY:
            // A call sent from another thread must not show a menu inside that call.
            if (InSendMessage()) {
                PostMessageA(window, message, wParam, lParam);
            } else {
                OnTrayCallback(agent, lParam);
            }
            return 0;
        case WM_AGENT_REFRESH_ICON:
            RefreshTrayIcon(agent);
            return 0;
        case WM_AGENT_ADOPT_MENU:
            AdoptMenuModel(agent, lParam);
            return 0;
        default:
            if (message != 0 && message == agent.taskbarCreatedMessage) {
                RefreshTrayIcon(agent);  // the shell restarted
                return 0;
            }
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

HWND CreateMainWindow(AgentState& agent) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_GLOBALCLASS;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = agent.instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    windowClass.lpszClassName = kAgentWindowClass;
    if (!RegisterClassA(&windowClass)) return nullptr;
    agent.window = CreateWindowExA(0, kAgentWindowClass, kAgentWindowClass, WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                                   nullptr, nullptr, agent.instance, nullptr);
    return agent.window;
}

bool RunCommand(AgentState& agent, WORD id, LPARAM lParam) {
    switch (id) {
        case kCmdStartHandler:
            if (TakeHandedOver(agent, WM_COMMAND, lParam, "command 100"))
                StartHandler(agent, reinterpret_cast<wchar_t*>(lParam));
            return true;
        case kCmdExit:
            ConfirmExit(agent);
            return true;
        case kCmdOpenDashboard:
            if (!ReadCustomNumber("HideDash", 0)) LaunchDashboard(agent, nullptr);
            return true;
        case kCmdSupportLink:
            OpenSupportLink(agent);
            return true;
        default:
            break;
    }
    const char* arguments = DashboardArguments(id);
    if (!arguments) return false;
    LaunchDashboard(agent, arguments);
    return true;
}

void BeginShutdown(AgentState& agent) {
    InterlockedCompareExchange(&agent.closingCount, 1, 0);
    if (agent.menuRebuildWake) SetEvent(agent.menuRebuildWake.get());  // a waiting rebuild thread ends
    RemoveTrayIcon(agent);
    RevokeAgentObject(agent);
    agent.semaphore.reset();
}

void TeardownAgent(AgentState& agent) {
    BeginShutdown(agent);
    EndStartupThread(agent);
    if (agent.window) {
        DestroyWindow(agent.window);
        agent.window = nullptr;
    }
    agent.menu.reset();
    agent.mainThreadRunning.Clear();
    agent.handOffs.ReleaseAll();  // posted commands the window never handled
    CriticalSectionLock hold(agent.listLock.get());
    agent.attentionList.clear();
    agent.iconStates.clear();
}

}  // namespace vd::agent
