// The in-process server: entry point, class object, registration.
#include <windows.h>
#include <olectl.h>
#include <shlwapi.h>

#include <new>

#include "interfaces/suite_classes.h"
#include "support/com_server.h"
#include "support/owners.h"
#include "security_index_object.h"

namespace vd::secindex {

namespace {

HMODULE g_module = nullptr;

const ClassRegistration kRegistration = {
    kSecurityIndexClassText, "VdSecurityIndex Class", "VdScIndx.VdSecurityIndex.1", "VdScIndx.VdSecurityIndex",
    "Apartment", "{1D57FBB7-F5AE-4FDC-BB82-C4F5AF6C3A1A}", nullptr};

InprocClassFactory<SecurityIndexObject::Create> g_factory;

}  // namespace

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

STDAPI DllCanUnloadNow() { return vd::ModuleInUse() ? S_FALSE : S_OK; }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_CoVdSecurityIndex)) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, out);
}

STDAPI DllRegisterServer() { return vd::RegisterInprocServer(kRegistration, g_module); }

STDAPI DllUnregisterServer() { return vd::UnregisterInprocServer(kRegistration, g_module); }
