/*
 * Creates the COM objects a page declares and sites them on the page. CreatePageObject creates the
 * class in-process, requires IObjectSafety to accept INTERFACESAFE_FOR_UNTRUSTED_CALLER on
 * IDispatch, hands the object a new PageSite through IOleObject or IObjectWithSite, and returns
 * its IDispatch. The PageSite gives the page's address as a URL moniker. Only for pages whose
 * address starts with the package scheme does it answer QueryService for kTrustedContainerService,
 * and then with itself.
 */
#include "outside/vghtml/page_objects.h"

#include <objsafe.h>
#include <ocidl.h>
#include <ole2.h>
#include <servprov.h>
#include <urlmon.h>

#include <new>

#include "interfaces/html_host.h"
#include "interfaces/secindex_container.h"
#include "support/owners.h"
#include "support/wide_text.h"

namespace vd::html {

namespace {

// The trusted-container service's interface: one method after IUnknown's.
class ITrustedContainer : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetContainerText(BSTR* text) = 0;
};

// The client site of one object on one page.
class PageSite final : public IOleClientSite, public IServiceProvider, public ITrustedContainer {
public:
    // ownContent_ is fixed at creation and decides whether QueryService answers at all.
    PageSite(std::string url, bool ownContent) : url_(std::move(url)), ownContent_(ownContent) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // ITrustedContainer is not offered here and is reached only through QueryService; IUnknown
        // is answered with the IOleClientSite pointer, so identity comparisons agree.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
            *out = static_cast<IOleClientSite*>(this);
        else if (IsEqualIID(iid, IID_IServiceProvider))
            *out = static_cast<IServiceProvider*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    // The count starts at 1 for the creator's reference, and the last Release deletes the site.
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        if (!left) delete this;
        return ULONG(left);
    }

    // IOleClientSite: the page's address is the container's moniker; there is
    // no document object to hand over.
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    // Builds a fresh URL moniker from the page address on each call; the caller gets the moniker's
    // reference.
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
        if (!moniker) return E_POINTER;
        return CreateURLMonikerEx(nullptr, Widen(url_.c_str()).c_str(), moniker, URL_MK_UNIFORM);
    }
    // There is no container: the out pointer is nulled and E_NOINTERFACE returned.
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
        if (container) *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IServiceProvider: only the host's own pages are a trusted container.
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Both the service id and the interface id must be kTrustedContainerService; any other
        // request, or any page outside the package scheme, gets E_NOINTERFACE.
        if (!ownContent_ || !IsEqualGUID(service, kTrustedContainerService) ||
            !IsEqualIID(iid, kTrustedContainerService))
            return E_NOINTERFACE;
        *out = static_cast<ITrustedContainer*>(this);
        AddRef();
        return S_OK;
    }

    // Returns a new BSTR of kTrustedContainerText, which the caller frees; a failed allocation
    // leaves *text null and reports E_OUTOFMEMORY.
    HRESULT STDMETHODCALLTYPE GetContainerText(BSTR* text) override {
        if (!text) return E_POINTER;
        *text = SysAllocString(Widen(kTrustedContainerText).c_str());
        return *text ? S_OK : E_OUTOFMEMORY;
    }

private:
    LONG refs_ = 1;
    std::string url_;
    bool ownContent_;
};

bool IsPackagePage(const std::string& url) {
    // Case-insensitive prefix test against the scheme, leaving out its terminator.
    return _strnicmp(url.c_str(), html_host::kPackageScheme, sizeof(html_host::kPackageScheme) - 1) == 0;
}

// A page host runs only objects that promise to be safe with the page's script.
bool SafeForScripting(IUnknown* object) {
    ComPtr<IObjectSafety> safety;
    // An object without IObjectSafety is refused outright.
    if (FAILED(object->QueryInterface(IID_IObjectSafety, safety.receiveVoid()))) return false;
    const DWORD wanted = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    // The one option is asked for on IDispatch in both the mask and the enabled set; an object
    // that refuses it is not put on the page.
    return SUCCEEDED(safety->SetInterfaceSafetyOptions(IID_IDispatch, wanted, wanted));
}

HRESULT SiteObject(IUnknown* object, IOleClientSite* site) {
    ComPtr<IOleObject> ole;
    // IOleObject is tried first, so an object with both interfaces is sited only through it.
    if (SUCCEEDED(object->QueryInterface(IID_IOleObject, ole.receiveVoid()))) return ole->SetClientSite(site);
    ComPtr<IObjectWithSite> withSite;
    if (SUCCEEDED(object->QueryInterface(IID_IObjectWithSite, withSite.receiveVoid()))) return withSite->SetSite(site);
    return S_OK;  // an object that takes no site decides nothing by it
}

}  // namespace

// Each step must succeed before the next: create, safety option, siting, then IDispatch. The first
// failure sets *problem, which must not be null, and returns null. The returned pointer carries
// the one reference QueryInterface added, and the caller owns it.
IDispatch* CreatePageObject(const CLSID& classId, const std::string& pageUrl, std::string* problem) {
    ComPtr<IUnknown> object;
    const HRESULT created =
        CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.receiveVoid());
    if (FAILED(created)) {
        *problem = "not created (" + std::to_string(created) + ")";
        return nullptr;
    }
    if (!SafeForScripting(object.get())) {
        *problem = "not safe for scripting";
        return nullptr;
    }
    // nothrow allocation: a failed allocation gives a null site, which is reported as not sited.
    ComPtr<IOleClientSite> site(new (std::nothrow) PageSite(pageUrl, IsPackagePage(pageUrl)));
    if (!site || FAILED(SiteObject(object.get(), site.get()))) {
        *problem = "not sited";
        return nullptr;
    }
    IDispatch* dispatch = nullptr;
    if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
        *problem = "no scripting interface";
        return nullptr;
    }
    return dispatch;
}

}  // namespace vd::html
