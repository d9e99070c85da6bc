#include "tray.h"

#include "agent_services.h"
#include "item_state.h"
#include "keyed_object.h"
#include "menu_actions.h"
#include "popup_menu.h"
#include "tooltip.h"
#include "tray_icon.h"
#include "vdagent.h"

namespace vd::tray {

namespace {

constexpr DWORD kMessageAttentionWord = 4;
constexpr DWORD kMessageOpenLabel = 1008;
constexpr DWORD kMessageExitLabel = 1009;

struct TrayState {
    TrayState() { InitializeCriticalSection(&lists); }
    ~TrayState() { DeleteCriticalSection(&lists); }

    CRITICAL_SECTION lists;  // attention and entries
    AttentionList attention;
    std::vector<adf::IconStateEntry> entries;

    // Main thread only.
    TrayIcon icon;
    ComPtr<adf::MenuModel> model;
    bool busy = false;
    PopupMenu* popup = nullptr;
};

TrayState& State() {
    static TrayState state;
    return state;
}

std::string Message(DWORD id) {
    char text[260] = "";
    agent::Resources().FormatModuleMessage(id, text, sizeof text, nullptr);
    return text;
}

// Brings the model's reference under a ComPtr without taking it over.
ComPtr<adf::MenuModel> Share(adf::MenuModel* model) {
    if (model) model->AddRef();
    return ComPtr<adf::MenuModel>(model);
}

LONG IconStateOf(const CLSID& clsid) {
    ComPtr<IAppControl> control;
    LONG state = kIconStateAttention;
    if (FAILED(GetRunningKeyedObject(clsid, IID_IAppControl, control.receiveVoid())) ||
        FAILED(control->GetIconState(&state)))
        return kIconStateAttention;
    return state;
}

}  // namespace

void InitTray(adf::MenuModel* model, std::vector<adf::IconStateEntry> entries) {
    State().icon.DetectShell();
    State().model = Share(model);
    ReplaceIconStateEntries(std::move(entries));
}

void AdoptMenuModel(adf::MenuModel* model) { State().model = Share(model); }

void ReplaceIconStateEntries(std::vector<adf::IconStateEntry> entries) {
    CriticalSectionLock lock(&State().lists);
    State().entries = std::move(entries);
}

void ReleaseTray() { State().model.reset(); }

std::string CurrentTooltip() {
    CriticalSectionLock lock(&State().lists);
    return BuildTooltip(State().attention.names(), Message(kMessageAttentionWord), agent::TooltipText(),
                        State().icon.newShell());
}

bool HasAttention() {
    CriticalSectionLock lock(&State().lists);
    return !State().attention.empty();
}

BOOL RefreshTrayIcon() {
    const std::string tip = CurrentTooltip();
    return State().icon.Show(agent::MainWindow(), agent::Resources(), HasAttention(), tip);
}

void RemoveTrayIcon() { State().icon.Remove(agent::MainWindow()); }

void SetAttentionState(const std::string& name, long state, bool refresh) {
    {
        CriticalSectionLock lock(&State().lists);
        State().attention.Apply(name, state);
    }
    if (refresh) RefreshTrayIcon();
}

void PollIconStates() {
    // The calls leave the process: they run on a copy of the entries, so the
    // lock is never held across them (an application that calls back into
    // the agent while answering cannot deadlock it).
    std::vector<adf::IconStateEntry> entries;
    {
        CriticalSectionLock lock(&State().lists);
        entries = State().entries;
    }
    for (const adf::IconStateEntry& entry : entries) {
        const LONG state = IconStateOf(entry.clsid);
        CriticalSectionLock lock(&State().lists);
        State().attention.Apply(entry.name, state);
    }
}

void OnTrayCallback(UINT mouseMessage) {
    if (mouseMessage == WM_LBUTTONDBLCLK && !agent::HideDash()) {
        actions::LaunchDashboard(nullptr);
    } else if (mouseMessage == WM_RBUTTONUP || mouseMessage == WM_LBUTTONDBLCLK) {
        ShowPopupMenu();
    }
}

void ShowPopupMenu() {
    TrayState& state = State();
    ComPtr<adf::MenuModel> model = state.model;
    if (state.busy || !model) return;
    state.busy = true;
    POINT cursor = {};
    GetCursorPos(&cursor);
    HMENU menu = CreatePopupMenu();
    if (menu) {
        PopupMenu popup(QueryItemState);
        state.popup = &popup;
        popup.Fill(menu, model->items());
        PopupMenu::AddFixedEntries(menu, {Message(kMessageOpenLabel), Message(kMessageExitLabel), agent::HideDash()});
        HWND window = agent::MainWindow();
        SetForegroundWindow(window);
        const UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0,
                                                 window, nullptr));
        PostMessageA(window, WM_NULL, 0, 0);  // lets the menu close when the user clicks elsewhere next time
        DestroyMenu(menu);
        state.popup = nullptr;
        if (command == kCommandOpenDashboard || command == kCommandExit) {
            PostMessageA(window, WM_COMMAND, command, 0);
        } else if (adf::MenuItemPtr item = popup.ItemOfCommand(command)) {
            actions::ExecuteMenuItem(*item);
        }
    }
    ReleaseHandlerObjects(model.get());
    state.busy = false;
}

bool FillSubmenu(HMENU menu) {
    if (State().popup) return State().popup->FillSubmenu(menu);
    return GetMenuItemCount(menu) == 0;
}

}  // namespace vd::tray
