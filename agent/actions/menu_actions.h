#pragma once
// What a chosen menu entry does: open a link or call the application's
// handler. (Command 100's handler start and command 107's support link are
// entry points of features.h; the dashboard start is launch.h.)
#include <windows.h>

#include <string>

#include "agent_state.h"
#include "adf/menu_model.h"

namespace vd::agent {

// Opens a link with the shell when IsOpenableLink allows it; refusals are
// logged with `source` naming where the link came from. 0 when opened.
DWORD OpenLink(AgentState& agent, const char* link, const char* source);
// The link of a "url" item: its data, or the value a "$REG$" reference names
// (the maker's home page when that value is empty). Empty when malformed.
std::string ResolveMenuLink(const std::string& actionData);

// Main thread: a url item opens its link; any other calls its handler's Execute.
void ExecuteMenuItem(AgentState& agent, const adf::MenuItem& item);

}  // namespace vd::agent
