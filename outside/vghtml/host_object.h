#pragma once
// One IVgHtmlHost object: collects options, base directory and named
// objects, creates one page window, navigates it, and extracts package
// entries. Every call is written to the call log beside the program.
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "outside/vghtml/host_window.h"
#include "vghtml.h"

namespace vd::html_host {

class HostObject final : public IVgHtmlHost {
public:
    HostObject();
    ~HostObject();
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Advise(IVgHtmlHostEvents* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE AddObject(BSTR name, VARIANT object) override;
    HRESULT STDMETHODCALLTYPE SetOption(LONG option, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE SetBaseDirectory(BSTR path, LONG reserved) override;
    HRESULT STDMETHODCALLTYPE CreateDialogWindow(LONG flags, BSTR title, DWORD style, LONG x, LONG y, LONG width,
                                                 LONG height, VARIANT extra) override;
    HRESULT STDMETHODCALLTYPE Navigate(BSTR url) override;
    HRESULT STDMETHODCALLTYPE CloseDialogWindow() override;
    HRESULT STDMETHODCALLTYPE ActivateWindow() override;
    HRESULT STDMETHODCALLTYPE ExtractFile(BSTR key, BSTR source, BSTR destination) override;

private:
    HWND LiveWindow() const { return IsWindow(window_) ? window_ : nullptr; }

    LONG refs_ = 1;
    bool options_[4] = {};
    std::string baseDirectory_;
    std::map<std::string, ComPtr<IDispatch>> namedObjects_;
    std::shared_ptr<EventSinks> sinks_ = std::make_shared<EventSinks>();
    HWND window_ = nullptr;
};

// The class object: plain creation, any number of objects per process.
class HostClassFactory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;
};

}  // namespace vd::html_host
