/*
 * Provides the event sink a page window's HTML host calls when the window ends. It forwards the
 * controller's command number and the reported address to DashboardApp::PostHostEvent. The sink
 * keeps only a reference to the app, so the app must outlive every sink.
 */
#include "dashboard/host_event_sink.h"

#include <new>

namespace vd::dash {

namespace {

class HostEventSink final : public IVgHtmlHostEvents {
public:
    HostEventSink(DashboardApp& app, LONG command) : app_(app), command_(command) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IVgHtmlHostEvents) return E_NOINTERFACE;
        *out = static_cast<IVgHtmlHostEvents*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        if (!left) delete this;
        return ULONG(left);
    }

    // The first argument is ignored; a throwing PostHostEvent is swallowed so the host always gets
    // S_OK.
    HRESULT STDMETHODCALLTYPE WindowEnded(VARIANT, VARIANT address) override {
        try {
            app_.PostHostEvent(command_, address);
        } catch (...) {
        }
        return S_OK;
    }

private:
    LONG refs_ = 1;
    DashboardApp& app_;
    // The command number passed back with each event, telling the app which controller's window
    // ended.
    LONG command_;
};

}  // namespace

IVgHtmlHostEvents* CreateHostEventSink(DashboardApp& app, LONG command) {
    return new (std::nothrow) HostEventSink(app, command);
}

}  // namespace vd::dash
