#include "outside/vghtml/host_object.h"

#include <olectl.h>

#include <cwchar>

#include "interfaces/html_host.h"
#include "outside/common/call_log.h"
#include "outside/common/local_server.h"
#include "outside/vghtml/package_url.h"
#include "outside/vghtml/page_source.h"
#include "support/keyed_object.h"
#include "support/wide_text.h"

namespace vd::html_host {

namespace {

template <typename... Args>
void Log(const char* format, Args... args) {
    stand_in::AppendCallLine(kCallLogName, format, args...);
}

std::string Text(BSTR text) { return Narrow(text); }

// Every method is a COM boundary: nothing may leave it as an exception.
template <typename Body>
HRESULT Guarded(Body body) {
    try {
        return body();
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace

HostObject::HostObject() { stand_in::LockServer(); }

HostObject::~HostObject() { stand_in::UnlockServer(); }

HRESULT HostObject::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IVgHtmlHost)) return E_NOINTERFACE;
    *out = static_cast<IVgHtmlHost*>(this);
    AddRef();
    return S_OK;
}

ULONG HostObject::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

ULONG HostObject::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
}

HRESULT HostObject::Advise(IVgHtmlHostEvents* sink, DWORD* cookie) {
    return Guarded([&] {
        if (!cookie) return E_POINTER;
        *cookie = 0;
        if (!sink) return E_POINTER;
        sink->AddRef();
        *cookie = sinks_->nextCookie++;
        sinks_->sinks.emplace_back(*cookie, ComPtr<IVgHtmlHostEvents>(sink));
        Log("Advise cookie=%lu", static_cast<unsigned long>(*cookie));
        return S_OK;
    });
}

HRESULT HostObject::Unadvise(DWORD cookie) {
    return Guarded([&] {
        Log("Unadvise cookie=%lu", static_cast<unsigned long>(cookie));
        auto& sinks = sinks_->sinks;
        for (auto it = sinks.begin(); it != sinks.end(); ++it) {
            if (it->first != cookie) continue;
            sinks.erase(it);
            return S_OK;
        }
        return CONNECT_E_NOCONNECTION;
    });
}

HRESULT HostObject::AddObject(BSTR name, VARIANT object) {
    return Guarded([&] {
        Log("AddObject name=\"%s\" type=%u", Text(name).c_str(), unsigned(object.vt));
        if (!name || !*name) return E_INVALIDARG;
        if (object.vt != VT_DISPATCH || !object.pdispVal) return DISP_E_TYPEMISMATCH;
        object.pdispVal->AddRef();
        namedObjects_[Text(name)] = ComPtr<IDispatch>(object.pdispVal);
        return S_OK;
    });
}

HRESULT HostObject::SetOption(LONG option, VARIANT value) {
    return Guarded([&] {
        const bool on = value.vt == VT_BOOL && value.boolVal == VARIANT_TRUE;
        Log("SetOption option=%ld value=%s", static_cast<long>(option), value.vt == VT_BOOL ? (on ? "true" : "false")
                                                                                          : "(not a boolean)");
        if (option < 1 || option > 3) return E_INVALIDARG;
        if (value.vt != VT_BOOL) return DISP_E_TYPEMISMATCH;
        options_[option] = on;
        return S_OK;
    });
}

HRESULT HostObject::SetBaseDirectory(BSTR path, LONG reserved) {
    return Guarded([&] {
        baseDirectory_ = Text(path);
        Log("SetBaseDirectory path=\"%s\" reserved=%ld", baseDirectory_.c_str(), static_cast<long>(reserved));
        return S_OK;
    });
}

HRESULT HostObject::CreateDialogWindow(LONG flags, BSTR title, DWORD style, LONG x, LONG y, LONG width, LONG height,
                                       VARIANT) {
    return Guarded([&] {
        WindowRequest request{flags, Text(title), style, x, y, width, height, options_[kOptionScrollBars]};
        Log("CreateDialogWindow flags=%ld title=\"%s\" style=0x%08lX x=%ld y=%ld width=%ld height=%ld",
            static_cast<long>(flags), request.title.c_str(), static_cast<unsigned long>(style), static_cast<long>(x),
            static_cast<long>(y), static_cast<long>(width), static_cast<long>(height));
        if (LiveWindow()) return E_UNEXPECTED;  // one window per object
        return CreateHostWindow(request, sinks_, &window_);
    });
}

HRESULT HostObject::Navigate(BSTR url) {
    return Guarded([&] {
        const std::string address = Text(url);
        Log("Navigate url=\"%s\"", address.c_str());
        HWND window = LiveWindow();
        if (!window) return E_UNEXPECTED;
        if (address.empty()) return E_INVALIDARG;
        std::string page;
        const HRESULT loaded = LoadPage(address, baseDirectory_, &page);
        ShowPage(window, address, PageTitle(page), loaded);
        if (SUCCEEDED(loaded)) RunPageScripts(window, address, page, namedObjects_);
        return S_OK;
    });
}

HRESULT HostObject::CloseDialogWindow() {
    return Guarded([&] {
        Log("CloseDialogWindow");
        HWND window = LiveWindow();
        if (!window) return S_FALSE;
        DestroyWindow(window);
        return S_OK;
    });
}

HRESULT HostObject::ActivateWindow() {
    return Guarded([&] {
        Log("ActivateWindow");
        HWND window = LiveWindow();
        if (!window) return S_FALSE;
        ShowWindow(window, SW_SHOWNORMAL);
        // The system's foreground lock may keep a background process from
        // coming forward; the window then flashes its taskbar button. It is
        // shown and alive either way, so the caller keeps it.
        if (!SetForegroundWindow(window)) FlashWindow(window, TRUE);
        return S_OK;
    });
}

HRESULT HostObject::ExtractFile(BSTR key, BSTR source, BSTR destination) {
    return Guarded([&] {
        const bool keyed = key && wcscmp(key, kAccessKey) == 0;
        HRESULT hr = keyed ? ExtractPackageEntry(Text(source), Text(destination)) : E_ACCESSDENIED;
        Log("ExtractFile source=\"%s\" destination=\"%s\" result=0x%08lX", Text(source).c_str(),
            Text(destination).c_str(), static_cast<unsigned long>(hr));
        return hr;
    });
}

HRESULT HostClassFactory::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
}

HRESULT HostClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    return Guarded([&] {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        HostObject* object = new HostObject;
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    });
}

HRESULT HostClassFactory::LockServer(BOOL lock) {
    if (lock)
        stand_in::LockServer();
    else
        stand_in::UnlockServer();
    return S_OK;
}

}  // namespace vd::html_host
