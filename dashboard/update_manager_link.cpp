/*
 * Hands the first queued download back to the update manager. It creates the manager inside a COM
 * apartment held for the call, reads the first queued item and passes it to ProcessItem, returning
 * the HRESULT of whichever step ends the call.
 */
#include "dashboard/update_manager_link.h"

#include "support/keyed_object.h"
#include "support/owners.h"
#include "support/update_manager_client.h"
#include "interfaces/suite_classes.h"

namespace vd::dash {

HRESULT ReturnQueuedDownload() {
    try {
        ComApartment apartment;
        ComPtr<IVdUpdateManager> manager;
        HRESULT hr = CreateKeyedObject(kUpdateManagerClassId, IID_IVdUpdateManager, manager.receiveVoid());
        if (FAILED(hr)) return hr;
        Bstr first;
        hr = GetFirstQueuedItem(manager.get(), &first);
        if (hr != S_OK) return hr;
        return manager->ProcessItem(first.get());
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace vd::dash
