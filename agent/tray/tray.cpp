#include "tray.h"

#include "customization/customization.h"
#include "agent_features.h"
#include "item_state.h"
#include "support/keyed_object.h"
#include "launch.h"
#include "menu_actions.h"
#include "popup_menu.h"
#include "tooltip.h"
#include "tray_icon.h"
#include "vdagent.h"

namespace vd::agent {

namespace {

constexpr DWORD kMessageAttentionWord = 4;
constexpr DWORD kMessageOpenLabel = 1008;
constexpr DWORD kMessageExitLabel = 1009;

// Main-thread state of the icon and the popup showing now.
struct TrayFace {
    tray::TrayIcon icon;
    bool busy = false;
    tray::PopupMenu* popup = nullptr;
};

TrayFace& Face() {
    static TrayFace face;
    return face;
}

std::string Message(const AgentState& agent, DWORD id) {
    char text[260] = "";
    agent.resources.FormatModuleMessage(id, text, sizeof text, nullptr);
    return text;
}

bool HideDash() { return ReadCustomNumber("HideDash", 0) != 0; }

LONG IconStateOf(RunningKeyedFactories& running, const CLSID& clsid) {
    ComPtr<IAppControl> control;
    LONG state = tray::kIconStateAttention;
    if (FAILED(running.CreateObject(clsid, IID_IAppControl, control.receiveVoid())) ||
        FAILED(control->GetIconState(&state)))
        return tray::kIconStateAttention;
    return state;
}

}  // namespace

std::string CurrentTooltip(AgentState& agent) {
    Face().icon.DetectShell();
    CriticalSectionLock lock(agent.listLock.get());
    return tray::BuildTooltip(agent.attentionList, Message(agent, kMessageAttentionWord), agent.tooltip,
                              Face().icon.newShell());
}

bool HasAttention(AgentState& agent) {
    CriticalSectionLock lock(agent.listLock.get());
    return !agent.attentionList.empty();
}

BOOL RefreshTrayIcon(AgentState& agent) {
    const std::string tip = CurrentTooltip(agent);
    return Face().icon.Show(agent.window, agent.resources, HasAttention(agent), tip);
}

void RemoveTrayIcon(AgentState& agent) { Face().icon.Remove(agent.window); }

void SetAttentionState(AgentState& agent, const std::string& name, long state, bool refresh) {
    {
        CriticalSectionLock lock(agent.listLock.get());
        tray::ApplyIconState(&agent.attentionList, name, state);
    }
    if (refresh) RefreshTrayIcon(agent);
}

void PollIconStates(AgentState& agent, RunningKeyedFactories& running) {
    // The calls leave the process: they run on a copy of the entries, so the
    // lock is never held across them (an application that calls back into
    // the agent while answering cannot deadlock it).
    std::vector<adf::IconStateEntry> entries;
    {
        CriticalSectionLock lock(agent.listLock.get());
        entries = agent.iconStates;
    }
    for (const adf::IconStateEntry& entry : entries)
        SetAttentionState(agent, entry.name, IconStateOf(running, entry.clsid), false);
}

void OnTrayCallback(AgentState& agent, LPARAM mouseMessage) {
    const bool hideDash = HideDash();
    if (mouseMessage == WM_LBUTTONDBLCLK && !hideDash) {
        LaunchDashboard(agent, nullptr);
    } else if (mouseMessage == WM_RBUTTONUP || mouseMessage == WM_LBUTTONDBLCLK) {
        ShowPopupMenu(agent);
    }
}

void ShowPopupMenu(AgentState& agent) {
    TrayFace& face = Face();
    ComPtr<adf::MenuModel> model = agent.menu;  // a rebuild may replace the agent's during the popup
    if (face.busy || !model) return;
    face.busy = true;
    POINT cursor = {};
    GetCursorPos(&cursor);
    HMENU menu = CreatePopupMenu();
    if (menu) {
        tray::PopupMenu popup(
            [&agent](const adf::MenuItem& item) { return tray::QueryItemState(agent.mainThreadRunning, item); });
        face.popup = &popup;
        popup.Fill(menu, model->items());
        tray::PopupMenu::AddFixedEntries(
            menu, {Message(agent, kMessageOpenLabel), Message(agent, kMessageExitLabel), HideDash()});
        SetForegroundWindow(agent.window);
        const UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0,
                                                 agent.window, nullptr));
        PostMessageA(agent.window, WM_NULL, 0, 0);  // lets a later popup close when the user clicks elsewhere
        DestroyMenu(menu);
        face.popup = nullptr;
        if (command == tray::kCommandOpenDashboard || command == tray::kCommandExit) {
            PostMessageA(agent.window, WM_COMMAND, command, 0);
        } else if (adf::MenuItemPtr item = popup.ItemOfCommand(command)) {
            ExecuteMenuItem(agent, *item);
        }
    }
    tray::ReleaseHandlerObjects(model.get());
    face.busy = false;
}

bool FillSubmenu(AgentState&, HMENU menu) {
    if (Face().popup) return Face().popup->FillSubmenu(menu);
    return GetMenuItemCount(menu) == 0;
}

}  // namespace vd::agent
