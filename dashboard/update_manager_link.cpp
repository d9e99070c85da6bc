#include "dashboard/update_manager_link.h"

#include "support/keyed_object.h"
#include "support/owners.h"
#include "interfaces/suite_classes.h"
#include "vdupdmgr.h"

namespace vd::dash {

BSTR FirstQueuedItem(SAFEARRAY* items) {
    if (!items || SafeArrayGetDim(items) != 1) return nullptr;
    VARTYPE type = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(items, &type)) || type != VT_VARIANT) return nullptr;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(items, 1, &lower)) || FAILED(SafeArrayGetUBound(items, 1, &upper)) ||
        lower > upper)
        return nullptr;
    VARIANT first;
    VariantInit(&first);
    if (FAILED(SafeArrayGetElement(items, &lower, &first))) return nullptr;
    if (V_VT(&first) != VT_BSTR) {
        VariantClear(&first);
        return nullptr;
    }
    return V_BSTR(&first);  // the caller owns the copy
}

HRESULT ReturnQueuedDownload() {
    try {
        ComApartment apartment;
        ComPtr<IVdUpdateManager> manager;
        HRESULT hr = CreateKeyedObject(kUpdateManagerClassId, IID_IVdUpdateManager, manager.receiveVoid());
        if (FAILED(hr)) return hr;
        VARIANT items;
        VariantInit(&items);
        hr = manager->GetQueuedItems(&items);
        Bstr first(SUCCEEDED(hr) && V_VT(&items) == (VT_ARRAY | VT_VARIANT) ? FirstQueuedItem(V_ARRAY(&items)) : nullptr);
        VariantClear(&items);
        if (FAILED(hr)) return hr;
        if (!first) return S_FALSE;
        return manager->ProcessItem(first.get());
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace vd::dash
