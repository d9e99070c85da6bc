#include "dashboard/html_host.h"

#include "interfaces/html_host.h"
#include "interfaces/suite_classes.h"
#include "support/keyed_object.h"
#include "support/wide_text.h"

namespace vd::dash {

HRESULT CreateHtmlHost(ComPtr<IVgHtmlHost>* host) {
    return CoCreateInstance(kHtmlHostClassId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IVgHtmlHost,
                            host->receiveVoid());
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
