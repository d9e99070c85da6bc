#pragma once
// The agent's COM class: one object living as long as the process, handed out
// only through the keyed class factory. It serves the suite's own menu
// entries, icon-state notifications, shutdown, menu rebuild requests and the
// automation methods "NfyAppInstalled"/"NfyAppUninstalled".
#include <windows.h>
#include <objidl.h>

#include "support/owners.h"
#include "vdagent.h"
#include "vdkeyed.h"

namespace vd::agent {

// The methods the standard dispatch object calls, in the order its
// in-memory description gives them.
class AutomationMethods {
public:
    virtual void STDMETHODCALLTYPE NfyAppInstalled(BSTR appAdf);
    virtual void STDMETHODCALLTYPE NfyAppUninstalled(BSTR appAdf);
};

class AgentObject : public IKeyedClassFactory,
                    public IMenuHandler,
                    public IAppControl,
                    public IAgentNotify,
                    public IExternalConnection {
public:
    IUnknown* identity() { return static_cast<IKeyedClassFactory*>(this); }
    // The standard dispatch object over AutomationMethods.
    HRESULT CreateDispatch();
    void ReleaseDispatch() { dispatch_.reset(); }
    LONG strongConnections() const { return connections_; }
    // Drops up to `count` strong connections (and their module locks) that
    // their holder will never release.
    void ForgetConnections(LONG count);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateKeyedInstance(const WCHAR* key, ULONG keySize, REFIID iid,
                                                  IUnknown** out) override;
    HRESULT STDMETHODCALLTYPE QueryState(LONG itemId, const WCHAR* data, LONG* state) override;
    HRESULT STDMETHODCALLTYPE Execute(LONG itemId, const WCHAR* data) override;
    HRESULT STDMETHODCALLTYPE GetIconState(LONG* state) override;
    HRESULT STDMETHODCALLTYPE Shutdown(DWORD* processId) override;
    HRESULT STDMETHODCALLTYPE SetIconState(const WCHAR* appName, LONG state) override;
    HRESULT STDMETHODCALLTYPE CustomizationChanged() override;
    HRESULT STDMETHODCALLTYPE Refresh() override;
    DWORD STDMETHODCALLTYPE AddConnection(DWORD kind, DWORD reserved) override;
    DWORD STDMETHODCALLTYPE ReleaseConnection(DWORD kind, DWORD reserved, BOOL lastReleaseCloses) override;

private:
    AutomationMethods automation_;
    ComPtr<IUnknown> dispatch_;
    volatile LONG connections_ = 0;
};

AgentObject& TheAgentObject();

}  // namespace vd::agent
