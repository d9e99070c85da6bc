#pragma once
// The update manager's object (IVdUpdateManager) and its keyed class object.
// The queue lives in a file beside the program and is read and written
// under one lock for every call; downloads run on threads of their own.
#include <windows.h>

#include "vdkeyed.h"
#include "vdupdmgr.h"

namespace vd::update_manager {

class ManagerObject final : public IVdUpdateManager {
public:
    ManagerObject();
    ~ManagerObject();
    ManagerObject(const ManagerObject&) = delete;
    ManagerObject& operator=(const ManagerObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE QueueBackgroundDownload(BSTR appId, BSTR adfPath, LONG reserved, BSTR url,
                                                      LONG* result) override;
    HRESULT STDMETHODCALLTYPE GetQueuedItems(SAFEARRAY** items) override;
    HRESULT STDMETHODCALLTYPE GetItemState(BSTR item, LONG* state) override;
    HRESULT STDMETHODCALLTYPE ProcessItem(BSTR item) override;
    HRESULT STDMETHODCALLTYPE GetQueueLength(LONG* count) override;
    HRESULT STDMETHODCALLTYPE InstallItem(BSTR item, LONG* result) override;
    HRESULT STDMETHODCALLTYPE GetItemName(BSTR item, BSTR* name) override;

private:
    LONG refs_ = 1;
};

// Hands out managers only for the suite's access key; plain IClassFactory
// creation is not offered.
class ManagerClassObject : public IKeyedClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateKeyedInstance(const WCHAR* key, ULONG keySize, REFIID iid,
                                                  IUnknown** out) override;
};

}  // namespace vd::update_manager
