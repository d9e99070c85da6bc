// Vdaping.dll: the suite's update-information object. One static object and
// one static class factory; their references only count the DLL's locks.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <string>

#include "ping_data.h"
#include "interfaces/suite_classes.h"
#include "support/com_server.h"
#include "support/settings.h"
#include "vdupdate.h"

namespace {

HMODULE g_module = nullptr;

std::string ModuleFolder() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(g_module, path, sizeof(path));
    std::string folder = path;
    // Keeps the trailing backslash that BuildPingData needs; with no backslash, npos + 1 wraps to
    // 0 and the folder is empty.
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

// Copies narrow text into a CoTaskMemAlloc'd wide string (ANSI code page).
wchar_t* TaskMemWide(const std::string& text) {
    // With -1 as the length, both calls include the terminator, so count covers it.
    const int count = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (count <= 0) return nullptr;
    // The caller frees the result with CoTaskMemFree; the result is nullptr if the allocation
    // fails.
    wchar_t* wide = static_cast<wchar_t*>(CoTaskMemAlloc(count * sizeof(wchar_t)));
    if (wide) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, count);
    return wide;
}

std::string PingUrl() {
    char url[1024];
    // A configured URL wins; when the protected value cannot be read, the built-in host and path
    // are used.
    if (vd::ReadAgentProtectedString("Update", "UpdatePingUrl", url, sizeof(url)) == 0) return url;
    return "http://" VD_UPDATE_SERVICE_HOST VD_UPDATE_CHECK_PATH;
}

class PingObject final : public IVdUpdateItf {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IVdUpdateItf)) return E_NOINTERFACE;
        *out = static_cast<IVdUpdateItf*>(this);
        AddRef();
        return S_OK;
    }
    // Both counts go to the module's lock count, because the object is static and never deleted;
    // the fixed return values carry no meaning.
    STDMETHODIMP_(ULONG) AddRef() override { vd::ModuleAddRef(); return 2; }
    STDMETHODIMP_(ULONG) Release() override { vd::ModuleRelease(); return 1; }

    STDMETHODIMP GetUpdateInfo(LPWSTR* pingUrl, LPWSTR* pingData) override {
        // Both outputs are cleared first, so a caller sees nulls after any failure.
        if (pingUrl) *pingUrl = nullptr;
        if (pingData) *pingData = nullptr;
        if (!pingUrl || !pingData) return E_POINTER;
        if (!(*pingUrl = TaskMemWide(PingUrl()))) return E_FAIL;
        // If the data cannot be converted, the URL already handed out is freed, so a failed call
        // leaves nothing allocated.
        if (!(*pingData = TaskMemWide(vd::BuildPingData(ModuleFolder())))) {
            CoTaskMemFree(*pingUrl);
            *pingUrl = nullptr;
            return E_FAIL;
        }
        return S_OK;
    }
};

PingObject g_pingObject;

HRESULT CreatePingObject(IUnknown* outer, REFIID iid, void** out) {
    // Aggregation is refused; every successful creation returns the one static object.
    if (outer) return CLASS_E_NOAGGREGATION;
    return g_pingObject.QueryInterface(iid, out);
}

vd::InprocClassFactory<CreatePingObject> g_classFactory;

const vd::ClassRegistration kPingRegistration = {
    vd::kPingClassText, "VandrelNet Agent Ping Info Object", "VandrelNet.Agent.PingObj", "VandrelNet.Agent.PingObj",
    "Apartment", nullptr, nullptr};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        // The DLL does not need thread attach and detach notices.
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

// Any class id gets the class factory: the DLL serves one class.
extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID, REFIID iid, void** out) {
    return g_classFactory.QueryInterface(iid, out);
}

// Reports S_OK only when ModuleInUse says nothing is held, so the DLL stays loaded while
// references to its static objects are out.
extern "C" HRESULT WINAPI DllCanUnloadNow() { return vd::ModuleInUse() ? S_FALSE : S_OK; }

// Uses g_module, which DllMain sets on process attach.
extern "C" HRESULT WINAPI DllRegisterServer() { return vd::RegisterInprocServer(kPingRegistration, g_module); }

extern "C" HRESULT WINAPI DllUnregisterServer() { return vd::UnregisterInprocServer(kPingRegistration, g_module); }
