#pragma once
// The agent class in the registry ("RegServer"/"UnregServer") and at run time
// (class object and running object table).
#include <windows.h>

namespace vd::agent {

// The registry entries of the class, its AppID and the program's AppID
// mapping; S_OK, or SELFREG_E_CLASS with everything written undone.
HRESULT RegisterAgentServer();
// Removes those entries; S_OK also when they were absent.
HRESULT UnregisterAgentServer();

// Class object (retried for about 25 s: a dying agent may still hold the
// registration) and running object table entry, then the dispatch object.
// Anything but S_OK means the agent must not run.
HRESULT RegisterAgentObject();
void RevokeAgentObject();

}  // namespace vd::agent
