// Vdaping.dll: the suite's update-information object. One static object and
// one static class factory; their references only count the DLL's locks.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <string>

#include "ping_data.h"
#include "self_registration.h"
#include "support/settings.h"
#include "vdupdate.h"

namespace {

HMODULE g_module = nullptr;
LONG g_locks = 0;

std::string ModuleFolder() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(g_module, path, sizeof(path));
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

// Copies narrow text into a CoTaskMemAlloc'd wide string (ANSI code page).
wchar_t* TaskMemWide(const std::string& text) {
    const int count = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (count <= 0) return nullptr;
    wchar_t* wide = static_cast<wchar_t*>(CoTaskMemAlloc(count * sizeof(wchar_t)));
    if (wide) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, count);
    return wide;
}

std::string PingUrl() {
    char url[1024];
    if (vd::ReadAgentProtectedString("Update", "UpdatePingUrl", url, sizeof(url)) == 0) return url;
    return "https://" VD_UPDATE_SERVICE_HOST VD_UPDATE_CHECK_PATH;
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
    STDMETHODIMP_(ULONG) AddRef() override { InterlockedIncrement(&g_locks); return 2; }
    STDMETHODIMP_(ULONG) Release() override { InterlockedDecrement(&g_locks); return 1; }

    STDMETHODIMP GetUpdateInfo(LPWSTR* pingUrl, LPWSTR* pingData) override {
        if (pingUrl) *pingUrl = nullptr;
        if (pingData) *pingData = nullptr;
        if (!pingUrl || !pingData) return E_POINTER;
        if (!(*pingUrl = TaskMemWide(PingUrl()))) return E_FAIL;
        if (!(*pingData = TaskMemWide(vd::BuildPingData(ModuleFolder())))) {
            CoTaskMemFree(*pingUrl);
            *pingUrl = nullptr;
            return E_FAIL;
        }
        return S_OK;
    }
};

PingObject g_pingObject;

class PingClassFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { InterlockedIncrement(&g_locks); return 2; }
    STDMETHODIMP_(ULONG) Release() override { InterlockedDecrement(&g_locks); return 1; }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        return g_pingObject.QueryInterface(iid, out);
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) InterlockedIncrement(&g_locks);
        else InterlockedDecrement(&g_locks);
        return S_OK;
    }
};

PingClassFactory g_classFactory;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

// Any class id gets the class factory: the DLL serves one class.
extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID, REFIID iid, void** out) {
    return g_classFactory.QueryInterface(iid, out);
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return g_locks == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT WINAPI DllRegisterServer() {
    char path[MAX_PATH] = "";
    if (!GetModuleFileNameA(g_module, path, sizeof(path))) return SELFREG_E_CLASS;
    return vd::RegisterPingObject(path);
}

extern "C" HRESULT WINAPI DllUnregisterServer() { return vd::UnregisterPingObject(); }
