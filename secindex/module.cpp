// The in-process server: entry point, class object, registration.
#include <windows.h>
#include <olectl.h>
#include <shlwapi.h>

#include <new>

#include "support/owners.h"
#include "security_index_object.h"

namespace vd::secindex {

namespace {

HMODULE g_module = nullptr;
LONG g_liveCount = 0;  // objects, class objects and server locks

constexpr char kClassKey[] = "CLSID\\{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}";
constexpr char kProgId[] = "VdScIndx.VdSecurityIndex.1";
constexpr char kIndependentProgId[] = "VdScIndx.VdSecurityIndex";
constexpr char kClassName[] = "VdSecurityIndex Class";
constexpr char kClassId[] = "{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}";
constexpr char kLibraryId[] = "{1D57FBB7-F5AE-4FDC-BB82-C4F5AF6C3A1A}";

// The registration, as (key, value name or null for the default, data); the
// server's own path is written as "%MODULE%".
struct RegistrationRow {
    const char* key;
    const char* name;
    const char* data;
};
const char kModuleMarker[] = "%MODULE%";
const RegistrationRow kRegistration[] = {
    {kProgId, nullptr, kClassName},
    {"VdScIndx.VdSecurityIndex.1\\CLSID", nullptr, kClassId},
    {kIndependentProgId, nullptr, kClassName},
    {"VdScIndx.VdSecurityIndex\\CLSID", nullptr, kClassId},
    {"VdScIndx.VdSecurityIndex\\CurVer", nullptr, kProgId},
    {kClassKey, nullptr, kClassName},
    {"CLSID\\{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}\\ProgID", nullptr, kProgId},
    {"CLSID\\{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}\\VersionIndependentProgID", nullptr, kIndependentProgId},
    {"CLSID\\{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}\\InprocServer32", nullptr, kModuleMarker},
    {"CLSID\\{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}\\InprocServer32", "ThreadingModel", "Apartment"},
    {"CLSID\\{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}\\TypeLib", nullptr, kLibraryId},
};

class ClassFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override {
        const LONG count = InterlockedIncrement(&references_);
        if (count == 1) ModuleAddRef();
        return ULONG(count);
    }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG count = InterlockedDecrement(&references_);
        if (count == 0) ModuleRelease();
        return ULONG(count);
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        return SecurityIndexObject::Create(outer, iid, out);
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock)
            ModuleAddRef();
        else
            ModuleRelease();
        return S_OK;
    }

private:
    LONG references_ = 0;
};

ClassFactory g_factory;

HRESULT ModulePath(char* path, DWORD capacity) {
    const DWORD length = GetModuleFileNameA(g_module, path, capacity);
    if (!length || length >= capacity) return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT RegisterTypeLibrary(bool registering) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(g_module, path, MAX_PATH);
    if (!length || length >= MAX_PATH) return SELFREG_E_TYPELIB;
    ComPtr<ITypeLib> library;
    HRESULT hr = LoadTypeLibEx(path, REGKIND_NONE, library.receive());
    if (FAILED(hr)) return SELFREG_E_TYPELIB;
    if (registering) return SUCCEEDED(RegisterTypeLib(library.get(), path, nullptr)) ? S_OK : SELFREG_E_TYPELIB;
    TLIBATTR* attributes = nullptr;
    if (FAILED(library->GetLibAttr(&attributes))) return SELFREG_E_TYPELIB;
    hr = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                           attributes->syskind);
    library->ReleaseTLibAttr(attributes);
    return SUCCEEDED(hr) || hr == TYPE_E_REGISTRYACCESS ? S_OK : SELFREG_E_TYPELIB;
}

void RemoveRegistration() {
    SHDeleteKeyA(HKEY_CLASSES_ROOT, kClassKey);
    SHDeleteKeyA(HKEY_CLASSES_ROOT, kProgId);
    SHDeleteKeyA(HKEY_CLASSES_ROOT, kIndependentProgId);
}

}  // namespace

void ModuleAddRef() { InterlockedIncrement(&g_liveCount); }
void ModuleRelease() { InterlockedDecrement(&g_liveCount); }
HMODULE ThisModule() { return g_module; }

}  // namespace vd::secindex

using namespace vd::secindex;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllCanUnloadNow() { return g_liveCount == 0 ? S_OK : S_FALSE; }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_CoVdSecurityIndex)) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, out);
}

STDAPI DllRegisterServer() {
    char path[MAX_PATH];
    if (FAILED(ModulePath(path, sizeof(path)))) return SELFREG_E_CLASS;
    for (const RegistrationRow& row : kRegistration) {
        const char* data = row.data == kModuleMarker ? path : row.data;
        vd::RegKey key;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, row.key, 0, nullptr, 0, KEY_WRITE, nullptr, key.receive(), nullptr) !=
                ERROR_SUCCESS ||
            RegSetValueExA(key.get(), row.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                           DWORD(lstrlenA(data) + 1)) != ERROR_SUCCESS) {
            RemoveRegistration();
            return SELFREG_E_CLASS;
        }
    }
    const HRESULT hr = RegisterTypeLibrary(true);
    if (FAILED(hr)) RemoveRegistration();
    return hr;
}

STDAPI DllUnregisterServer() {
    RemoveRegistration();
    return RegisterTypeLibrary(false);
}
