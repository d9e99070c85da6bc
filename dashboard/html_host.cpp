#include "dashboard/html_host.h"

#include "interfaces/html_host.h"
#include "interfaces/suite_classes.h"
#include "support/keyed_object.h"
#include "support/wide_text.h"

namespace vd::dash {

namespace {

constexpr int kCreateAttempts = 3;
constexpr DWORD kCreateRetryMs = 500;

// What a creation meets when the host it reached was ending: its last client
// had just left, and its class object was still handed out.
bool HostWasEnding(HRESULT hr) {
    static const HRESULT kEnding[] = {
        RPC_E_DISCONNECTED, RPC_E_SERVER_DIED, RPC_E_SERVER_DIED_DNE, CO_E_OBJNOTCONNECTED, CO_E_SERVER_STOPPING,
        HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), HRESULT_FROM_WIN32(RPC_S_CALL_FAILED),
        HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE)};
    for (HRESULT ending : kEnding)
        if (hr == ending) return true;
    return false;
}

}  // namespace

// A creation that met an ending host is made again: the system then starts
// a new host.
HRESULT CreateHtmlHost(ComPtr<IVgHtmlHost>* host) {
    HRESULT hr = E_FAIL;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        if (attempt) Sleep(kCreateRetryMs);
        host->reset();
        hr = CoCreateInstance(kHtmlHostClassId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IVgHtmlHost,
                              host->receiveVoid());
        if (!HostWasEnding(hr)) return hr;
    }
    return hr;
}

HRESULT ExtractPackageEntry(const std::string& package, const char* entry, const std::string& destination) {
    ComPtr<IVgHtmlHost> host;
    HRESULT hr = CreateHtmlHost(&host);
    if (FAILED(hr)) return hr;
    const std::string source = std::string(html_host::kPackageScheme) + package + html_host::kPackageSeparator + entry;
    Bstr key(SysAllocString(kAccessKey));
    Bstr sourceText(SysAllocString(Widen(source.c_str()).c_str()));
    Bstr destinationText(SysAllocString(Widen(destination.c_str()).c_str()));
    if (!key || !sourceText || !destinationText) return E_OUTOFMEMORY;
    return host->ExtractFile(key.get(), sourceText.get(), destinationText.get());
}

std::string PageUrl(const std::string& programDir, const char* page, const char* appWord) {
    return std::string(html_host::kPackageScheme) + programDir + "\\" + kPagePackage + html_host::kPackageSeparator +
           page + "?AppId=" + appWord;
}

}  // namespace vd::dash
