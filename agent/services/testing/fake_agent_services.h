#pragma once
// A stand-in for the running agent's services, so the COM class and the tray
// can be driven inside a test program. Tests set what the agent would hold.
#include <windows.h>

#include <map>
#include <vector>

#include "agent_services.h"

namespace vd::agent::fake {

struct Services {
    volatile LONG locks = 0;
    bool closing = false;
    int shutdownRequests = 0;
    volatile LONG rebuilds = 0;
    int settledSendFlags = 0;
    HWND window = nullptr;
    std::map<AgentFlag, bool> flags;  // missing: on
    std::vector<adf::IconStateEntry> iconEntries;
};

Services& State();
// Loads BnRes.dll from the test's folder.
void LoadResources();

}  // namespace vd::agent::fake
