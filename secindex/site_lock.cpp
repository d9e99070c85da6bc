/*
 * Decides once per object whether the control may run in its host, and keeps the client site it
 * was given. SetClientSite examines the first non-null site while nothing is decided. If
 * SetHostNames comes first, it decides by an exact match of the container object name against
 * kContainerAccessKey. CheckSite tries three sources in turn: a container service whose text must
 * match, then a web browser service whose verdict is final once the service is found, then the
 * site's HTML document container. The browser and document paths both require the page host to
 * equal the container moniker's host and to pass the domain rule; the browser path also walks the
 * top-window and opener chain.
 */
#include "site_lock.h"

#include <exdisp.h>
#include <mshtml.h>
#include <servprov.h>
#include <shlguid.h>
#include <wininet.h>

#include <cstring>
#include <string>

#include "domain_rule.h"
#include "interfaces/secindex_container.h"
#include "support/owners.h"
#include "support/system_function.h"
#include "support/wide_text.h"
#include "vdscindx.h"

namespace vd::secindex {

// Compared case-sensitively by wcscmp in SetHostNames; any other name, or none, refuses the object
// for good.
const wchar_t kContainerAccessKey[] = L"{6F3A1C85-7D2E-45c9-8A5F-0060B3C4D9E1}";

namespace {

// Caps the opener walk in FrameCheck, so a chain of openers that loops back ends in refusal after
// this many passes.
constexpr int kMaxFramePasses = 255;

// A property of a scripting object; succeeds only with a non-null object or text.
bool ReadProperty(IDispatch* object, const wchar_t* name, VARIANT* value) {
    // Initialized before the first early return, so the caller's variant is in a defined empty
    // state on every false return.
    VariantInit(value);
    if (!object) return false;
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return false;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    if (FAILED(object->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, value, nullptr,
                              nullptr)))
        return false;
    // Only a non-null object or a string counts; a null, empty or numeric result is cleared and
    // reported as absent, so a page whose opener is null is treated like one with no opener.
    if ((value->vt == VT_DISPATCH && value->pdispVal) || (value->vt == VT_BSTR && value->bstrVal)) return true;
    VariantClear(value);
    return false;
}

std::string TextOf(const Variant& variant) {
    // Any non-string variant yields an empty string rather than a failure.
    return variant.value().vt == VT_BSTR ? Narrow(variant.value().bstrVal) : std::string();
}

// The host of the page's document as its container moniker names it.
bool MonikerHost(IOleClientSite* site, std::string* host) {
    ComPtr<IMoniker> moniker;
    if (FAILED(site->GetMoniker(OLEGETMONIKER_TEMPFORUSER, OLEWHICHMK_CONTAINER, moniker.receive())) || !moniker)
        return false;
    ComPtr<IBindCtx> context;
    if (FAILED(CreateBindCtx(0, context.receive()))) return false;
    LPOLESTR name = nullptr;
    if (FAILED(moniker->GetDisplayName(context.get(), nullptr, &name)) || !name) return false;
    const std::string url = Narrow(name);
    // The display name comes from the COM task allocator, so it is freed once it has been narrowed
    // into the std::string.
    CoTaskMemFree(name);
    char buffer[2084];
    if (!HostOfUrl(url.c_str(), buffer, sizeof(buffer))) return false;
    *host = buffer;
    return true;
}

bool PageAndDocumentAgree(const std::string& pageUrl, IOleClientSite* site) {
    char pageHost[2084];
    std::string documentHost;
    if (!HostOfUrl(pageUrl.c_str(), pageHost, sizeof(pageHost)) || !MonikerHost(site, &documentHost)) return false;
    // An empty page host is refused even when the moniker host is also empty; the hosts must match
    // byte for byte, so a difference only in case refuses.
    return pageHost[0] && documentHost == pageHost && HostPassesDomainRule(pageHost);
}

bool TrustedContainer(IServiceProvider* provider) {
    ComPtr<IVdTrustedContainer> container;
    if (FAILED(provider->QueryService(IID_IVdTrustedContainer, IID_IVdTrustedContainer, container.receiveVoid())) ||
        !container)
        return false;
    Bstr text;
    if (FAILED(container->GetContainerText(text.receive()))) return false;
    // A successful call is not enough; the narrowed text must also equal kTrustedContainerText.
    return Narrow(text.get()) == kTrustedContainerText;
}

// Walks from the page's window through its top window and openers: every
// window an old browser reaches must come from one of the suite's sites.
bool FrameCheck(IWebBrowserApp* browser) {
    ComPtr<IDispatch> document;
    if (FAILED(browser->get_Document(document.receive())) || !document) return false;
    Variant script;
    if (!ReadProperty(document.get(), L"script", script.get()) || !script.object()) return false;
    ComPtr<IDispatch> window(script.object());
    // Paired with the adopting constructor, as in SetClientSite, so the wrapper holds a reference
    // of its own beside the Variant's.
    window->AddRef();
    for (int pass = 0; pass < kMaxFramePasses; ++pass) {
        Variant navigator, agent;
        // A window whose agent does not read as old ends the walk with success; if navigator or
        // userAgent cannot be read, the checks below still run.
        if (ReadProperty(window.get(), L"navigator", navigator.get()) &&
            ReadProperty(navigator.object(), L"userAgent", agent.get()) && !IsOldBrowserAgent(TextOf(agent).c_str()))
            return true;
        Variant top;
        if (!ReadProperty(window.get(), L"top", top.get())) return false;
        Variant location, href;
        if (!ReadProperty(top.object(), L"location", location.get()) ||
            !ReadProperty(location.object(), L"href", href.get()))
            return false;
        char host[2084];
        // The top window's URL must crack to a host that passes the domain rule, otherwise the
        // walk refuses.
        if (!HostOfUrl(TextOf(href).c_str(), host, sizeof(host)) || !HostPassesDomainRule(host)) return false;
        Variant opener;
        // A null or missing opener ends the chain, and every window reached so far has passed.
        if (!ReadProperty(top.object(), L"opener", opener.get())) return true;
        // Page scripts can overwrite "opener"; anything but a window is refused.
        if (!opener.object()) return false;
        // The opener becomes the window checked on the next pass.
        window.reset(opener.object());
        window->AddRef();
    }
    return false;
}

bool BrowserHost(IServiceProvider* provider, IOleClientSite* site, bool* decided) {
    ComPtr<IWebBrowserApp> browser;
    if (FAILED(provider->QueryService(SID_SWebBrowserApp, IID_IWebBrowserApp, browser.receiveVoid())) || !browser)
        return false;
    *decided = true;
    Bstr location;
    if (FAILED(browser->get_LocationURL(location.receive())) || !location) return false;
    if (!PageAndDocumentAgree(Narrow(location.get()), site)) return false;
    return FrameCheck(browser.get());
}

bool DocumentHost(IOleClientSite* site) {
    ComPtr<IOleContainer> container;
    if (FAILED(site->GetContainer(container.receive())) || !container) return false;
    ComPtr<IHTMLDocument2> document;
    // Only a container exposing IHTMLDocument2 qualifies; its URL is used as the page URL to
    // compare with the moniker.
    if (FAILED(container.As(IID_IHTMLDocument2, &document))) return false;
    Bstr url;
    if (FAILED(document->get_URL(url.receive())) || !url) return false;
    return PageAndDocumentAgree(Narrow(url.get()), site);
}

}  // namespace

bool HostOfUrl(const char* url, char* host, DWORD capacity) {
    // A capacity below 2 leaves no room for a one-character host plus its terminator.
    if (!url || !host || capacity < 2) return false;
    host[0] = '\0';
    // WinINet is loaded through LoadSystemLibrary on each call, and InternetCrackUrlA is resolved
    // by name below.
    Library wininet(LoadSystemLibrary("wininet.dll"));
    if (!wininet) return false;
    using CrackUrl = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPURL_COMPONENTSA);
    auto crack = reinterpret_cast<CrackUrl>(reinterpret_cast<void*>(GetProcAddress(wininet.get(), "InternetCrackUrlA")));
    if (!crack) return false;
    // With the components zeroed and only a host buffer supplied, the call copies the host and
    // skips the other parts.
    URL_COMPONENTSA parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    parts.dwHostNameLength = capacity;
    if (!crack(url, 0, 0, &parts)) {
        host[0] = '\0';
        return false;
    }
    // Forces a terminator into the last byte; with a capacity of 2084 that is host[2083].
    host[capacity - 1] = '\0';
    return true;
}

void SiteLock::SetClientSite(IOleClientSite* site) {
    // AddRef comes before reset because reset takes over the given reference; a null site clears
    // the held site without touching the decision.
    if (site) site->AddRef();
    site_.reset(site);
    // Once a decision exists, later sites are held but never re-examined.
    if (!site || decided_) return;
    allowed_ = CheckSite(site);
    decided_ = true;
}

HRESULT SiteLock::SetHostNames(LPCOLESTR containerObject) {
    if (!decided_) {
        // A null name refuses, as does any mismatch.
        allowed_ = containerObject && wcscmp(containerObject, kContainerAccessKey) == 0;
        decided_ = true;
    }
    // Also reports an earlier decision made from a site, which this call cannot change.
    return allowed_ ? S_OK : E_ACCESSDENIED;
}

bool SiteLock::CheckSite(IOleClientSite* site) {
    ComPtr<IServiceProvider> provider;
    // A site without IServiceProvider is refused outright; the document path is not tried.
    if (FAILED(site->QueryInterface(IID_IServiceProvider, provider.receiveVoid())) || !provider) return false;
    if (TrustedContainer(provider.get())) return true;
    bool browserFound = false;
    const bool allowed = BrowserHost(provider.get(), site, &browserFound);
    // When a browser service is present, its result is final.
    if (browserFound) return allowed;
    return DocumentHost(site);
}

}  // namespace vd::secindex
