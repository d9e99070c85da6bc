#pragma once
// The agent's face: the tray icon with its attention state and tooltip, the
// application icon states behind it, and the popup menu over the current
// menu model. Everything runs on the main thread except PollIconStates and
// RefreshTrayIcon, which the menu rebuild thread calls too; the attention
// list and icon-state entries are guarded by one critical section.
#include <windows.h>

#include <string>
#include <vector>

#include "adf.h"
#include "menu_model.h"

namespace vd::tray {

// At initialization: the shell generation, the first model and entries.
void InitTray(adf::MenuModel* model, std::vector<adf::IconStateEntry> entries);
// Replaces the current model (WM_USER+103); the tray keeps its own reference.
void AdoptMenuModel(adf::MenuModel* model);
void ReplaceIconStateEntries(std::vector<adf::IconStateEntry> entries);
// At shutdown: the model released.
void ReleaseTray();

BOOL RefreshTrayIcon();
void RemoveTrayIcon();

// State 1 removes the application from the attention list, 2 adds it.
void SetAttentionState(const std::string& name, long state, bool refresh);
// Asks every application with an icon state for it; one that does not run
// or does not answer counts as asking for attention.
void PollIconStates();

// The tray icon's callback: double click opens the dashboard (the menu with
// "HideDash"), right button up shows the menu unless one is showing.
void OnTrayCallback(UINT mouseMessage);
void ShowPopupMenu();
// WM_INITMENUPOPUP; true when handled.
bool FillSubmenu(HMENU menu);

// For tests: the tooltip as it would be shown now, and whether the icon
// shows attention.
std::string CurrentTooltip();
bool HasAttention();

}  // namespace vd::tray
