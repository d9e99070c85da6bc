#pragma once
// What a chosen menu entry or an agent command does: open a link, call the
// application's handler, start the dashboard or an application's server.
// Program starts run on worker threads that hold a module lock.
#include <windows.h>

#include "menu_model.h"

namespace vd::actions {

// Opens a link with the shell when IsOpenableLink allows it; refusals are
// logged. 0 when opened, else a Win32 code.
DWORD OpenLink(const char* link, const char* source);
// The link of a "url" item: its data, or the value a "$REG$" reference names
// (the maker's home page when that value is empty). Empty when malformed.
std::string ResolveMenuLink(const std::string& actionData);

// Main thread: a url item opens its link; any other calls its handler's Execute.
void ExecuteMenuItem(const adf::MenuItem& item);

// "VdDash.exe" with the arguments (or none) on a worker thread. 0 when the
// thread started, 1 otherwise.
DWORD LaunchDashboard(const char* arguments);
// Command 100: the request ("{CLSID}" and arguments) is taken over and freed.
void StartHandler(wchar_t* request);
// Command 107: 0 when a link was opened, ERROR_INVALID_DATA when none was found.
DWORD OpenSupportLink();

}  // namespace vd::actions
