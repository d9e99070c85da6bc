#include "tray_icon.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cstring>

#include "support/dpi.h"
#include "support/system_function.h"

namespace vd::tray {

void TrayIcon::DetectShell() {
    if (shell_) return;
    shell_.reset(LoadSystemLibrary("shell32.dll"));
    if (!shell_) return;
    auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void*>(GetProcAddress(shell_.get(), "DllGetVersion")));
    DLLVERSIONINFO info = {};
    info.cbSize = sizeof info;
    newShell_ = getVersion && SUCCEEDED(getVersion(&info)) && info.dwMajorVersion >= 5;
}

HICON TrayIcon::StateIcon(const ResourceModule& resources, bool attention, int dpi) {
    if (dpi != iconDpi_) {
        for (Icon& icon : icons_) icon.reset();
        iconDpi_ = dpi;
    }
    Icon& icon = icons_[attention ? 1 : 0];
    // The notification area's icon size at the screen's density (16 at 96 dpi).
    if (!icon)
        icon.reset(static_cast<HICON>(resources.LoadModuleImage(attention ? kIconAttention : kIconNormal, IMAGE_ICON,
                                                                SystemMetricForDpi(SM_CXSMICON, dpi),
                                                                SystemMetricForDpi(SM_CYSMICON, dpi), 0)));
    return icon.get();
}

BOOL TrayIcon::Show(HWND window, const ResourceModule& resources, bool attention, const std::string& tip) {
    NOTIFYICONDATAA data = {};
    data.cbSize = newShell_ ? NOTIFYICONDATAA_V2_SIZE : NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = window;
    data.uID = kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayCallbackMessage;
    data.hIcon = StateIcon(resources, attention, WindowDpi(window));
    lstrcpynA(data.szTip, tip.c_str(), newShell_ ? 128 : 64);
    BOOL shown = Shell_NotifyIconA(NIM_MODIFY, &data);
    if (!shown) shown = Shell_NotifyIconA(NIM_ADD, &data);
    if (newShell_) {
        data.uVersion = 0;
        Shell_NotifyIconA(NIM_SETVERSION, &data);
    }
    return shown;
}

void TrayIcon::Remove(HWND window) const {
    if (!window) return;
    NOTIFYICONDATAA data = {};
    data.cbSize = newShell_ ? NOTIFYICONDATAA_V2_SIZE : NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = window;
    data.uID = kTrayIconId;
    Shell_NotifyIconA(NIM_DELETE, &data);
}

}  // namespace vd::tray
