#pragma once
// The agent's COM class: a class object registered for every process to
// find, and the application face it hands out only through the keyed class
// factory. Both live as long as the process. The face serves the suite's own
// menu entries, icon-state notifications, shutdown, menu rebuild requests and
// the automation methods "NfyAppInstalled"/"NfyAppUninstalled".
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

// Strong external connections of one COM identity; each holds a module lock
// (Lock/Unlock of the agent state), so the message loop ends only when the
// last client is gone.
class StrongConnections {
public:
    DWORD Add(DWORD kind);
    // When the last one goes and `lastReleaseCloses` is set, the stubs of
    // `identity` are disconnected.
    DWORD Release(DWORD kind, BOOL lastReleaseCloses, IUnknown* identity);
    LONG count() const { return count_; }
    // Drops up to `count` connections (and their module locks) that their
    // holder will never release.
    void Forget(LONG count);

private:
    volatile LONG count_ = 0;
};

// The agent's application face, handed out only by the class object's
// CreateKeyedInstance for the access key: the suite's own menu entries,
// icon-state notifications, shutdown, rebuild requests, automation.
class AgentObject : public IMenuHandler,
                    public IAppControl,
                    public IAgentNotify,
                    public IExternalConnection {
public:
    IUnknown* identity() { return static_cast<IMenuHandler*>(this); }
    // The standard dispatch object over AutomationMethods.
    HRESULT CreateDispatch();
    void ReleaseDispatch() { dispatch_.reset(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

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
    StrongConnections connections_;
};

// The registered class object (class table and running object table). It
// answers only IUnknown, IKeyedClassFactory and IExternalConnection (which
// the system's marshalling asks for): a client without the access key gets
// nothing of the application face.
class AgentClassObject : public IKeyedClassFactory, public IExternalConnection {
public:
    IUnknown* identity() { return static_cast<IKeyedClassFactory*>(this); }
    LONG strongConnections() const { return connections_.count(); }
    void ForgetConnections(LONG count) { connections_.Forget(count); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // The application face for the access key (E_ACCESSDENIED otherwise,
    // CO_E_SERVER_STOPPING once shutdown began).
    HRESULT STDMETHODCALLTYPE CreateKeyedInstance(const WCHAR* key, ULONG keySize, REFIID iid,
                                                  IUnknown** out) override;
    DWORD STDMETHODCALLTYPE AddConnection(DWORD kind, DWORD reserved) override;
    DWORD STDMETHODCALLTYPE ReleaseConnection(DWORD kind, DWORD reserved, BOOL lastReleaseCloses) override;

private:
    StrongConnections connections_;
};

AgentObject& TheAgentObject();
AgentClassObject& TheAgentClassObject();

}  // namespace vd::agent
