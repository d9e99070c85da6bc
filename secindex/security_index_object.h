#pragma once
// The scriptable security index object: IVdSecurityIndex through a
// type-library-backed IDispatch, gated by the site lock; aggregatable.
#include <windows.h>
#include <objsafe.h>
#include <ole2.h>

#include "index_model.h"
#include "support/owners.h"
#include "site_lock.h"
#include "support/com_server.h"
#include "vdscindx.h"
#include "win_probe_system.h"

namespace vd::secindex {

// This DLL (its objects count towards its lifetime through vd::ModuleAddRef).
HMODULE ThisModule();

class SecurityIndexObject final : public IVdSecurityIndex, public IObjectSafety, public IOleObject {
public:
    // Creates the object, runs detection and rating, answers `iid`.
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

    // IUnknown (delegating to the controlling unknown)
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return outer_->QueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argError) override;

    // IVdSecurityIndex
    STDMETHODIMP GetAppSecurityIndex(BSTR appId, VARIANT* index, VARIANT* result) override;
    STDMETHODIMP GetOverallSecurityIndex(VARIANT* index, VARIANT* result) override;
    STDMETHODIMP GetAppSecurityIndexDesc(BSTR appId, VARIANT* descriptions, VARIANT* result) override;
    STDMETHODIMP GetOverallSecurityIndexDesc(VARIANT* descriptions, VARIANT* result) override;
    STDMETHODIMP GetProductInfo(BSTR appId, VARIANT* products, VARIANT* result) override;
    STDMETHODIMP IsVandrelApp(BSTR appId, VARIANT_BOOL* result) override;

    // IObjectSafety
    STDMETHODIMP GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
    STDMETHODIMP SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override;

    // IOleObject: the site lock's entry points; the rest is not implemented.
    STDMETHODIMP SetClientSite(IOleClientSite* site) override;
    STDMETHODIMP GetClientSite(IOleClientSite** site) override;
    STDMETHODIMP SetHostNames(LPCOLESTR application, LPCOLESTR object) override;
    STDMETHODIMP Close(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override { return NotImplemented(moniker); }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject** data) override { return NotImplemented(data); }
    STDMETHODIMP DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override { return E_NOTIMPL; }
    STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) override { return NotImplemented(verbs); }
    STDMETHODIMP Update() override { return E_NOTIMPL; }
    STDMETHODIMP IsUpToDate() override { return E_NOTIMPL; }
    STDMETHODIMP GetUserClassID(CLSID* clsid) override { return NotImplemented(clsid); }
    STDMETHODIMP GetUserType(DWORD, LPOLESTR* type) override { return NotImplemented(type); }
    STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    STDMETHODIMP GetExtent(DWORD, SIZEL* size) override { return NotImplemented(size); }
    STDMETHODIMP Advise(IAdviseSink*, DWORD* connection) override { return NotImplemented(connection); }
    STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumAdvise(IEnumSTATDATA** advise) override { return NotImplemented(advise); }
    STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override { return NotImplemented(status); }
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

private:
    // The object's own (non-delegating) unknown.
    class Inner : public IUnknown {
    public:
        explicit Inner(SecurityIndexObject* self) : self_(self) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;

    private:
        SecurityIndexObject* self_;
    };

    explicit SecurityIndexObject(IUnknown* outer);
    ~SecurityIndexObject();
    void InitializeModel();
    HRESULT LoadTypeInfo();
    template <typename T>
    static HRESULT NotImplemented(T* out) {
        if (out) *out = T();
        return E_NOTIMPL;
    }
    // The descriptions of the given applications in one (3, n) array.
    uint32_t DescriptionsArray(const char* const* appIds, size_t count, VARIANT* out);

    Inner inner_{this};
    IUnknown* outer_;
    LONG references_ = 1;
    CriticalSection lock_;
    SiteLock siteLock_;
    DWORD safetyOptions_ = 0;
    WindowsProbeSystem probe_;
    ModuleMessageTexts texts_;
    SecurityIndexModel model_{probe_, texts_};
    uint32_t initResult_ = kIndexNotInitialized;
    ComPtr<ITypeInfo> typeInfo_;
};

}  // namespace vd::secindex
