/*
 * Implements the scripting object that pages reach as IVdDashboard. CreateDashboardObject builds
 * it, and Initialize loads the type library, aggregates a standard dispatch object, and reads the
 * application tabs, default news and OEM logo once. Later script calls answer from those in-memory
 * copies. ShowUpdateUI hands a command to the poster supplied at creation.
 */
#include "dashboard/dashboard_object.h"

#include <new>
#include <string>

#include "dashboard/app_tabs.h"
#include "netmonitor/connection_monitor.h"
#include "support/owners.h"
#include "support/wide_text.h"

namespace vd::dash {

namespace {

// The type names GetApplicationInfo accepts, in any case; DefaultSecurityNews has no AppTabInfo
// field and is answered before FieldOf runs.
const char* const kInfoTypes[] = {"AppId",   "TabImage", "SelTabImage",         "TabText", "HomePage",
                                  "Help",    "Content",  "DefaultSecurityNews", "AppName"};

// On success out owns the new BSTR, and the caller frees it with VariantClear; on allocation
// failure out is left as it was.
HRESULT PutText(const std::string& text, VARIANT* out) {
    BSTR value = SysAllocString(Widen(text.c_str()).c_str());
    if (!value) return E_OUTOFMEMORY;
    V_VT(out) = VT_BSTR;
    V_BSTR(out) = value;
    return S_OK;
}

// Case-insensitive name to field, for example "tabtext" to tabText; null for DefaultSecurityNews
// or any unknown name.
const std::string* FieldOf(const AppTabInfo& app, const char* type) {
    if (!_stricmp(type, "AppId")) return &app.appId;
    if (!_stricmp(type, "TabImage")) return &app.tabImage;
    if (!_stricmp(type, "SelTabImage")) return &app.selTabImage;
    if (!_stricmp(type, "TabText")) return &app.tabText;
    if (!_stricmp(type, "HomePage")) return &app.homePage;
    if (!_stricmp(type, "Help")) return &app.help;
    if (!_stricmp(type, "Content")) return &app.content;
    if (!_stricmp(type, "AppName")) return &app.appName;
    return nullptr;
}

bool IsInfoType(const std::string& type) {
    for (const char* known : kInfoTypes)
        if (!_stricmp(type.c_str(), known)) return true;
    return false;
}

class DashboardObject final : public IVdDashboard {
public:
    explicit DashboardObject(CommandPoster poster) : poster_(std::move(poster)) {}

    // Returns 1 when the type library or the dispatch object cannot be set up, and the LoadAppTabs
    // error when tabs fail; missing news or logo only leaves its flag false.
    DWORD Initialize(const char* typeLibraryPath) {
        ComPtr<ITypeLib> library;
        if (FAILED(LoadTypeLib(Widen(typeLibraryPath).c_str(), library.receive()))) return 1;
        ComPtr<ITypeInfo> info;
        if (FAILED(library->GetTypeInfoOfGuid(IID_IVdDashboard, info.receive()))) return 1;
        if (FAILED(CreateStdDispatch(this, static_cast<IVdDashboard*>(this), info.get(), dispatch_.receive())))
            return 1;
        const DWORD loaded = LoadAppTabs(&apps_);
        if (loaded) return loaded;
        hasNews_ = LoadDefaultNews(&defaultNews_);
        hasLogo_ = LoadOemLogo(&logo_);
        return 0;
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IVdDashboard) {
            *out = static_cast<IVdDashboard*>(this);
            AddRef();
            return S_OK;
        }
        // IDispatch comes from the aggregated dispatch object, so it is refused until Initialize
        // has created it.
        if (iid == IID_IDispatch && dispatch_) return dispatch_->QueryInterface(iid, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        if (!left) delete this;
        return ULONG(left);
    }

    // IVdDashboard
    HRESULT STDMETHODCALLTYPE NumberOfApplications(LONG* count) override {
        if (!count) return E_POINTER;
        *count = LONG(apps_.size());
        return S_OK;
    }

    // A VT_I4 which is a key of apps_, and a VT_BSTR is an application name. An unknown type gives
    // E_INVALIDARG; an unknown application gives S_OK with result VT_EMPTY; exceptions become
    // E_OUTOFMEMORY.
    HRESULT STDMETHODCALLTYPE GetApplicationInfo(VARIANT which, BSTR type, VARIANT* result) override {
        try {
            if (!type || !result) return E_INVALIDARG;
            if (V_VT(&which) != VT_I4 && V_VT(&which) != VT_BSTR) return DISP_E_BADVARTYPE;
            VariantInit(result);
            const std::string typeText = Narrow(type);
            if (!IsInfoType(typeText)) return E_INVALIDARG;
            if (!_stricmp(typeText.c_str(), "DefaultSecurityNews"))
                return hasNews_ ? PutText(defaultNews_, result) : S_OK;
            const AppTabInfo* app = Choose(which);
            if (!app) return S_OK;
            // IsInfoType passed and DefaultSecurityNews returned above, so FieldOf cannot be null
            // here.
            return PutText(*FieldOf(*app, typeText.c_str()), result);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    // Errors thrown by the poster are swallowed; the script always sees S_OK.
    HRESULT STDMETHODCALLTYPE ShowUpdateUI() override {
        try {
            if (poster_) poster_(DashboardCommand{DASH_CMD_UPDATE, DASH_TAB_DEFAULT});
            return S_OK;
        } catch (...) {
            return S_OK;
        }
    }

    // Only BastionLogo, in any case, is accepted; without a logo the result stays empty with S_OK.
    HRESULT STDMETHODCALLTYPE GetOEMInfo(BSTR type, VARIANT* result) override {
        if (!type || !result) return E_INVALIDARG;
        if (_wcsicmp(type, L"BastionLogo") != 0) return E_INVALIDARG;
        VariantInit(result);
        return hasLogo_ ? PutText(logo_, result) : S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetInternetConnectedState(VARIANT* state, VARIANT* connected) override {
        if (!state || !connected) return E_POINTER;
        VariantClear(state);
        VariantClear(connected);
        V_VT(state) = VT_I4;
        V_I4(state) = 0;
        V_VT(connected) = VT_BOOL;
        // 1, not VARIANT_TRUE: the page compares with 1.
        V_BOOL(connected) = IsInternetConnected(1, 1) == 1 ? 1 : 0;
        return S_OK;
    }

private:
    // Private so that only Release deletes the object.
    ~DashboardObject() = default;

    const AppTabInfo* Choose(const VARIANT& which) const {
        if (V_VT(&which) == VT_I4) {
            const auto found = apps_.find(V_I4(&which));
            return found == apps_.end() ? nullptr : &found->second;
        }
        return V_BSTR(&which) ? FindApp(apps_, Narrow(V_BSTR(&which))) : nullptr;
    }

    // The creator's reference; Release deletes the object when the count reaches zero.
    LONG refs_ = 1;
    CommandPoster poster_;
    ComPtr<IUnknown> dispatch_;
    AppTabList apps_;
    bool hasNews_ = false;
    std::string defaultNews_;
    bool hasLogo_ = false;
    std::string logo_;
};

}  // namespace

// Initialize errors pass through unchanged; on success *out holds the reference QueryInterface
// added.
DWORD CreateDashboardObject(const char* typeLibraryPath, CommandPoster poster, IVdDashboard** out) {
    if (!out) return ERROR_INVALID_PARAMETER;
    *out = nullptr;
    try {
        ComPtr<DashboardObject> object(new (std::nothrow) DashboardObject(std::move(poster)));
        if (!object) return DASH_ERR_NO_MEMORY;
        const DWORD initialized = object->Initialize(typeLibraryPath);
        if (initialized) return initialized;
        if (FAILED(object->QueryInterface(IID_IVdDashboard, reinterpret_cast<void**>(out))))
            return DASH_ERR_NO_INTERFACE;
        return 0;
    } catch (const std::bad_alloc&) {
        return DASH_ERR_NO_MEMORY;
    }
}

}  // namespace vd::dash
