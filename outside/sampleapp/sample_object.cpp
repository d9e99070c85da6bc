/*
 * Implements the sample's one COM object, which lives as long as the process. QueryInterface gives
 * out the same object for its class-factory, menu-handler and app-control interfaces. Keyed
 * creation goes through CreateKeyedInstanceRule along with the stopping_ flag. QueryState maps
 * menu ids to states, and Execute records each command in the registry. Shutdown sets stopping_
 * and then posts WM_CLOSE to the window the object was built with.
 */
#include "sample_object.h"

#include <cstdio>

#include "support/keyed_object.h"
#include "support/settings.h"

namespace vd::sample {

const char kRecordKeyPath[] = "SOFTWARE\\VandrelNet\\SampleApp";
const char kRecordValue[] = "LastCommand";
const wchar_t kDisplayName[] = L"Sample Tool";

namespace {

// The states the sample's menu entries ask for: entry 3 shows checked and
// disabled, entry 4 is hidden; the others keep what the agent passed.
LONG StateOfEntry(LONG itemId, LONG incoming) {
    // Worked example with an incoming 3: ids 1 and 2 give 3, id 3 gives 1|4 = 5, and id 4 gives 0.
    switch (itemId) {
        case 3: return 1 | 4;
        case 4: return 0;
        default: return incoming;
    }
}

}  // namespace

HRESULT SampleObject::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered with the IKeyedClassFactory base, the same pointer Serve registers, so
    // every interface reports one identity.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IKeyedClassFactory))
        *out = static_cast<IKeyedClassFactory*>(this);
    else if (IsEqualIID(iid, IID_IMenuHandler))
        *out = static_cast<IMenuHandler*>(this);
    else if (IsEqualIID(iid, IID_IAppControl))
        *out = static_cast<IAppControl*>(this);
    else
        return E_NOINTERFACE;
    return S_OK;
}

HRESULT SampleObject::CreateKeyedInstance(const WCHAR* key, ULONG keySize, REFIID iid, IUnknown** out) {
    return CreateKeyedInstanceRule(static_cast<IKeyedClassFactory*>(this), stopping_, key, keySize, iid,
                                   reinterpret_cast<void**>(out));
}

HRESULT SampleObject::QueryState(LONG itemId, const WCHAR*, LONG* state) {
    if (!state) return E_POINTER;
    *state = StateOfEntry(itemId, *state);
    return S_OK;
}

HRESULT SampleObject::Execute(LONG itemId, const WCHAR* data) {
    char text[600];
    // Execute(7, L"{x} -arg") gives "7 {x} -arg", and a null data gives "7 ". Text beyond 599
    // characters is cut off.
    snprintf(text, sizeof text, "%ld %ls", static_cast<long>(itemId), data ? data : L"");
    // The length counts the terminating null that REG_SZ stores. A zero result from WriteSetting
    // becomes S_OK.
    return HRESULT_FROM_WIN32(WriteSetting(HKEY_LOCAL_MACHINE, kRecordKeyPath, kRecordValue, REG_SZ,
                                           text, DWORD(strlen(text) + 1), 0));
}

HRESULT SampleObject::GetIconState(LONG* state) {
    if (!state) return E_POINTER;
    *state = iconState_;
    return S_OK;
}

HRESULT SampleObject::Shutdown(DWORD* processId) {
    if (!processId) return E_POINTER;
    // This is set before the close is posted, so keyed creations that arrive while the loop winds
    // down reach the rule with it true.
    stopping_ = true;
    *processId = GetCurrentProcessId();
    // The close is posted rather than sent, so the caller gets its process id back before Serve's
    // message loop ends.
    PostMessageA(window_, WM_CLOSE, 0, 0);
    return S_OK;
}

}  // namespace vd::sample
