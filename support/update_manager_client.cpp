#include "support/update_manager_client.h"

namespace vd {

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

HRESULT GetFirstQueuedItem(IVdUpdateManager* manager, Bstr* item) {
    if (!manager || !item) return E_POINTER;
    item->reset();
    SAFEARRAY* list = nullptr;
    const HRESULT hr = manager->GetQueuedItems(&list);
    if (SUCCEEDED(hr)) item->reset(FirstQueuedItem(list));
    if (list) SafeArrayDestroy(list);
    if (FAILED(hr)) return hr;
    return *item ? S_OK : S_FALSE;
}

}  // namespace vd
