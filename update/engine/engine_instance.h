#pragma once
// One engine at a time: the semaphore, the second instance's hand-over to
// the first, and closing a running engine before the suite is uninstalled.
#include <windows.h>

#include "support/owners.h"

namespace vd {

class ResourceModule;

// The engine's semaphore, created by this process; empty when it could not
// be created, or (with *anotherRuns set, after the running engine was
// identified and brought forward if visible) when another engine holds it.
Handle ClaimEngineInstance(const ResourceModule& resources, bool* anotherRuns);

// The running engine's update window (it answered WM_IDENTIFY), or null.
HWND FindRunningEngineWindow(const ResourceModule& resources);

// Asks a running engine to close and waits (bounded) until it has ended;
// false when one still runs.
bool CloseRunningEngine(const ResourceModule& resources, DWORD timeoutMs);

}  // namespace vd
