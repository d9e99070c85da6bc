#include "dashboard/html_host.h"

#include "interfaces/html_host.h"
#include "interfaces/suite_classes.h"
#include "support/keyed_object.h"
#include "support/wide_text.h"

namespace vd::dash {

namespace {

constexpr int kCreateAttempts = 3;
constexpr DWORD kCreateRetryMs = 500;

// What a creation or the first call meets when the host it reached was
// ending: its last client had just left, and its class object was still
// handed out. Wine answers some of these with a bare E_FAIL.
bool HostWasEnding(HRESULT hr) {
    static const HRESULT kEnding[] = {
        E_FAIL, RPC_E_DISCONNECTED, RPC_E_SERVER_DIED, RPC_E_SERVER_DIED_DNE, CO_E_OBJNOTCONNECTED, CO_E_SERVER_STOPPING,
        HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), HRESULT_FROM_WIN32(RPC_S_CALL_FAILED),
        HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE), HRESULT_FROM_WIN32(RPC_S_UNKNOWN_IF)};
    for (HRESULT ending : kEnding)
        if (hr == ending) return true;
    return false;
}

}  // namespace

// A host that was ending is asked again: the system then starts a new one.
HRESULT CreateHtmlHost(ComPtr<IVgHtmlHost>* host, const std::function<HRESULT(IVgHtmlHost*)>& firstCall) {
    HRESULT hr = E_FAIL;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        if (attempt) Sleep(kCreateRetryMs);
        host->reset();
        hr = CoCreateInstance(kHtmlHostClassId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IVgHtmlHost,
                              host->receiveVoid());
        if (SUCCEEDED(hr)) hr = firstCall(host->get());
        if (!HostWasEnding(hr)) return hr;
    }
    return hr;
}

HRESULT ExtractPackageEntry(const std::string& package, const char* entry, const std::string& destination) {
    const std::string source = std::string(html_host::kPackageScheme) + package + html_host::kPackageSeparator + entry;
    Bstr key(SysAllocString(kAccessKey));
    Bstr sourceText(SysAllocString(Widen(source.c_str()).c_str()));
    Bstr destinationText(SysAllocString(Widen(destination.c_str()).c_str()));
    if (!key || !sourceText || !destinationText) return E_OUTOFMEMORY;
    ComPtr<IVgHtmlHost> host;
    return CreateHtmlHost(&host, [&](IVgHtmlHost* fresh) {
        return fresh->ExtractFile(key.get(), sourceText.get(), destinationText.get());
    });
}

std::string PageUrl(const std::string& programDir, const char* page, const char* appWord) {
    return std::string(html_host::kPackageScheme) + programDir + "\\" + kPagePackage + html_host::kPackageSeparator +
           page + "?AppId=" + appWord;
}

}  // namespace vd::dash
