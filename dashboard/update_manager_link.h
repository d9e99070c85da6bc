#pragma once
// The dashboard's one call on the update manager: when the user switches
// background download off, the first queued download is handed back to it.
#include <windows.h>

namespace vd::dash {

// Creates the update manager (keyed creation), asks for its queue and hands
// the first item to ProcessItem. Every failure is silent (the settings are
// already written); the result is for tests.
HRESULT ReturnQueuedDownload();

}  // namespace vd::dash
