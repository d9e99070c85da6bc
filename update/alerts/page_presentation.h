#pragma once
// Showing a page of the update server: in the default browser, or in the
// HTML dialog host's window, optionally sliding in next to the taskbar.
// Only http(s) addresses are ever opened. Runs on the update window's thread.
#include <windows.h>

#include <string>

#include "update/engine/presentation.h"
#include "update/server_answer.h"

namespace vd::alerts {

// The page of an alert or update answer: "AlertURL" for link -1, else
// "ActionURL<link>", shown as "Browser" asks. Nothing when "Status" does not
// start with 0 or the page is empty.
void UI_ShowPingAlert(const PresentationContext& context, const ServerAnswer& answer, long link);

// The page of an update answer of the old format ("RespData" when
// "RespType" starts with 0); then Config no longer holds a pending update.
void ShowUpdatePage(const PresentationContext& context, const ServerAnswer& answer);

// Non-zero when the default browser was started for the address.
int UTIL_ShowUrlInBrowser(const std::string& url);

// Non-zero when the host showed the page: client size width x height,
// scroll bars as asked, sliding in next to the taskbar when slideIn.
int _ShowAlertHtmlDlg(const PresentationContext& context, const std::string& url, SIZE size, bool scrollBars,
                      bool slideIn);

// Moves the window next to the taskbar at the wanted size, topmost, and
// rolls it in. Nothing without an answer about the taskbar.
void PlaceAtTaskbar(HWND window, SIZE wanted);

// The resource module's text of this id, empty when it has none.
std::string ModuleText(const PresentationContext& context, DWORD id, const char* insert = nullptr);

}  // namespace vd::alerts
