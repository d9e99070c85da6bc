#pragma once
// What every caller of the update manager (vdupdmgr.exe, IVdUpdateManager)
// does the same way: reading the first item of its queue list.
#include <windows.h>
#include <oaidl.h>

#include "support/owners.h"
#include "vdupdmgr.h"

namespace vd {

// The first item of a queue list from GetQueuedItems: a one-dimensional,
// non-empty array of VARIANTs whose first element is a string. Null otherwise.
BSTR FirstQueuedItem(SAFEARRAY* items);

// Asks the manager for its queue list (destroyed here): S_OK with the first
// item, S_FALSE when the queue is empty or its list is not as described
// above, else the call's failure.
HRESULT GetFirstQueuedItem(IVdUpdateManager* manager, Bstr* item);

}  // namespace vd
