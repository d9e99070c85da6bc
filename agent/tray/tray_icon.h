#pragma once
// The agent's one notification-area icon, in the form the running shell
// understands (the old 88-byte form with 63 tooltip characters below shell
// version 5, the larger one with 127 otherwise).
#include <windows.h>

#include <string>

#include "interfaces/agent_window.h"
#include "support/owners.h"
#include "support/resource_module.h"

namespace vd::tray {

constexpr UINT kTrayIconId = agent::kAgentTrayIconId;
constexpr UINT kTrayCallbackMessage = agent::WM_AGENT_TRAY;
constexpr UINT kIconNormal = 101;
constexpr UINT kIconAttention = 102;

// Used by the main thread only.
class TrayIcon {
public:
    // Loads the system's SHELL32.DLL once (kept loaded) and asks its version.
    void DetectShell();
    bool newShell() const { return newShell_; }

    // NIM_MODIFY, else NIM_ADD; the new shell then gets NIM_SETVERSION 0.
    BOOL Show(HWND window, const ResourceModule& resources, bool attention, const std::string& tip);
    void Remove(HWND window) const;

private:
    // The icon of that state at that density, loaded once: notifications
    // change the icon often, and the shell keeps its own copy of it.
    HICON StateIcon(const ResourceModule& resources, bool attention, int dpi);

    Library shell_;
    bool newShell_ = false;
    Icon icons_[2];
    int iconDpi_ = 0;
};

}  // namespace vd::tray
