#pragma once
// What every COM server of the suite needs once: its registration rows under
// HKEY_CLASSES_ROOT, the module's lifetime count, and the class object of an
// in-process server. Functions return HRESULTs; nothing throws.
#include <windows.h>
#include <unknwn.h>

namespace vd {

// One class as the registry describes it. Null members are not written.
struct ClassRegistration {
    const char* classId;            // "{...}"
    const char* className;          // default value of the class key and ProgIDs
    const char* progId;             // versioned ProgID ("X.Y.1"), or the only one
    const char* independentProgId;  // version-independent ProgID (may equal progId)
    const char* threadingModel;     // in-process servers
    const char* typeLibraryId;      // "{...}": the module's embedded type library
    const char* appId;              // local servers
};

// In-process server: ProgIDs, the class key with "InprocServer32" naming
// `module`, and the type library embedded in `module` when there is one.
// Earlier ProgID keys are replaced; a failed registration leaves nothing.
HRESULT RegisterInprocServer(const ClassRegistration& entry, HMODULE module);
HRESULT UnregisterInprocServer(const ClassRegistration& entry, HMODULE module);

// Local server: the class key with its name, "AppID" and "LocalServer32"
// naming `serverCommand` (the program as the activation should start it).
HRESULT RegisterLocalServer(const ClassRegistration& entry, const char* serverCommand);
// Removes the class key and the ProgIDs.
HRESULT UnregisterClass(const ClassRegistration& entry);

// Writes one string value under HKEY_CLASSES_ROOT, creating the key.
LONG SetClassesString(const char* key, const char* name, const char* data);

// The module's count of live objects, class object references and server
// locks; DllCanUnloadNow answers from it.
void ModuleAddRef();
void ModuleRelease();
bool ModuleInUse();

// The class object of an in-process server whose objects are made by
// `Create(outer, iid, out)`. A static instance: its references count
// towards the module's lifetime.
template <HRESULT (*Create)(IUnknown*, REFIID, void**)>
class InprocClassFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { ModuleAddRef(); return 2; }
    STDMETHODIMP_(ULONG) Release() override { ModuleRelease(); return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Create(outer, iid, out);
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) ModuleAddRef();
        else ModuleRelease();
        return S_OK;
    }
};

}  // namespace vd
