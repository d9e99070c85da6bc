#include "agent_object.h"

#include "app_state.h"
#include "support/keyed_object.h"
#include "links.h"
#include "main_window.h"
#include "menu_rebuild.h"
#include "tray.h"
#include "support/wide_text.h"

namespace vd::agent {

namespace {

// The agent's own entries of the main definition that may hide themselves.
bool EntryFlagHides(const AgentFlags& flags, LONG itemId) {
    switch (itemId) {
        case 105: return !flags.showStoreLink;
        case 106: return !flags.showMyAccountInfo;
        case 107: return !flags.showCustSupport;
        case kCmdDashboardKdr: return !flags.appEntry[kAppKdr];
        case kCmdDashboardTwl: return !flags.appEntry[kAppTwl];
        case kCmdDashboardJyn: return !flags.appEntry[kAppJyn];
        case kCmdDashboardGxe: return !flags.appEntry[kAppGxe];
        default: return false;
    }
}

// Entry 100 is hidden while the application it starts is already running.
HRESULT StartEntryState(const WCHAR* data, LONG* state) {
    actions::HandlerStartRequest request;
    if (!data || !actions::ParseHandlerStartRequest(Narrow(data), &request)) return E_INVALIDARG;
    CLSID clsid;
    if (FAILED(CLSIDFromString(Widen(request.classId.c_str()).c_str(), &clsid))) return S_OK;
    if (RunningKeyedObjectAnswers(clsid)) *state = 0;
    return S_OK;
}

// The request of command 100, handed over with the posted command.
wchar_t* CopyRequest(const WCHAR* data) {
    const size_t bytes = (wcslen(data) + 1) * sizeof(wchar_t);
    auto copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (copy) memcpy(copy, data, bytes);
    return copy;
}

// The description may come back as a class whose one implemented interface
// holds the methods; the dispatch object needs that interface, since its
// Invoke looks for members only in the type it was given.
HRESULT MethodsTypeInfo(ComPtr<ITypeInfo>* typeInfo) {
    TYPEATTR* attributes = nullptr;
    HRESULT hr = (*typeInfo)->GetTypeAttr(&attributes);
    if (FAILED(hr)) return hr;
    const bool isClass = attributes->typekind == TKIND_COCLASS;
    (*typeInfo)->ReleaseTypeAttr(attributes);
    if (!isClass) return S_OK;
    HREFTYPE reference = 0;
    hr = (*typeInfo)->GetRefTypeOfImplType(0, &reference);
    ComPtr<ITypeInfo> methods;
    if (SUCCEEDED(hr)) hr = (*typeInfo)->GetRefTypeInfo(reference, methods.receive());
    if (SUCCEEDED(hr)) *typeInfo = methods;
    return hr;
}

}  // namespace

AgentObject& TheAgentObject() {
    static AgentObject object;
    return object;
}

void STDMETHODCALLTYPE AutomationMethods::NfyAppInstalled(BSTR) { StartMenuRebuild(Agent()); }
void STDMETHODCALLTYPE AutomationMethods::NfyAppUninstalled(BSTR) { StartMenuRebuild(Agent()); }

HRESULT AgentObject::CreateDispatch() {
    static PARAMDATA parameter = {const_cast<OLECHAR*>(L"bstrAppAdf"), VT_BSTR};
    static METHODDATA methods[] = {
        {const_cast<OLECHAR*>(L"NfyAppInstalled"), &parameter, 1, 0, CC_STDCALL, 1, DISPATCH_METHOD, VT_EMPTY},
        {const_cast<OLECHAR*>(L"NfyAppUninstalled"), &parameter, 2, 1, CC_STDCALL, 1, DISPATCH_METHOD, VT_EMPTY},
    };
    static INTERFACEDATA description = {methods, 2};
    ComPtr<ITypeInfo> typeInfo;
    HRESULT hr = CreateDispTypeInfo(&description, LOCALE_SYSTEM_DEFAULT, typeInfo.receive());
    if (FAILED(hr)) return hr;
    hr = MethodsTypeInfo(&typeInfo);
    if (FAILED(hr)) return hr;
    return CreateStdDispatch(identity(), &automation_, typeInfo.get(), dispatch_.receive());
}

HRESULT AgentObject::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IKeyedClassFactory))
        *out = static_cast<IKeyedClassFactory*>(this);
    else if (IsEqualIID(iid, IID_IMenuHandler))
        *out = static_cast<IMenuHandler*>(this);
    else if (IsEqualIID(iid, IID_IAppControl))
        *out = static_cast<IAppControl*>(this);
    else if (IsEqualIID(iid, IID_IAgentNotify))
        *out = static_cast<IAgentNotify*>(this);
    else if (IsEqualIID(iid, IID_IExternalConnection))
        *out = static_cast<IExternalConnection*>(this);
    else if (IsEqualIID(iid, IID_IDispatch) && dispatch_)
        return dispatch_->QueryInterface(iid, out);
    else
        return E_NOINTERFACE;
    return S_OK;
}

HRESULT AgentObject::CreateKeyedInstance(const WCHAR* key, ULONG keySize, REFIID iid, IUnknown** out) {
    return CreateKeyedInstanceRule(identity(), Agent().closingCount != 0, key, keySize, iid, reinterpret_cast<void**>(out));
}

HRESULT AgentObject::QueryState(LONG itemId, const WCHAR* data, LONG* state) {
    if (!state) return E_POINTER;
    if (itemId == kCmdStartHandler) return StartEntryState(data, state);
    if (EntryFlagHides(Agent().flags, itemId)) *state = 0;
    return S_OK;
}

HRESULT AgentObject::Execute(LONG itemId, const WCHAR* data) {
    // Only the start request carries data to its command; any other command
    // ignores lParam, so a copy posted with it would never be freed.
    wchar_t* copy = itemId == kCmdStartHandler && data && *data ? CopyRequest(data) : nullptr;
    if (!PostMessageA(Agent().window, WM_COMMAND, WPARAM(LOWORD(itemId)), reinterpret_cast<LPARAM>(copy)) && copy)
        CoTaskMemFree(copy);
    return S_OK;
}

HRESULT AgentObject::GetIconState(LONG*) { return E_NOTIMPL; }

HRESULT AgentObject::Shutdown(DWORD* processId) {
    if (!processId) return E_POINTER;
    BeginShutdown(Agent());
    *processId = GetCurrentProcessId();
    return S_OK;
}

HRESULT AgentObject::SetIconState(const WCHAR* appName, LONG state) {
    if (!appName) return E_POINTER;
    const std::string name = Narrow(appName);
    if (name.empty()) return E_INVALIDARG;
    SetAttentionState(Agent(), name, state, true);
    return S_OK;
}

HRESULT AgentObject::CustomizationChanged() {
    SettleIsdusend();
    StartMenuRebuild(Agent());
    return S_OK;
}

HRESULT AgentObject::Refresh() {
    StartMenuRebuild(Agent());
    return S_OK;
}

DWORD AgentObject::AddConnection(DWORD kind, DWORD) {
    if (!(kind & EXTCONN_STRONG)) return DWORD(connections_);
    Agent().Lock();
    return DWORD(InterlockedIncrement(&connections_));
}

void AgentObject::ForgetConnections(LONG count) {
    for (; count > 0 && connections_ > 0; --count) {
        InterlockedDecrement(&connections_);
        Agent().Unlock();
    }
}

DWORD AgentObject::ReleaseConnection(DWORD kind, DWORD, BOOL lastReleaseCloses) {
    if (!(kind & EXTCONN_STRONG) || connections_ <= 0) return DWORD(connections_);
    const LONG left = InterlockedDecrement(&connections_);
    if (left == 0 && lastReleaseCloses) CoDisconnectObject(identity(), 0);
    Agent().Unlock();
    return DWORD(left);
}

}  // namespace vd::agent
