#include "outside/vdupdmgr/package_download.h"

#include "outside/common/web_fetch.h"
#include "support/owners.h"

namespace vd::update_manager {

namespace {
constexpr size_t kMaxPackage = 64u << 20;
}

HRESULT DownloadToFile(const std::string& url, const std::string& path) {
    std::string body;
    HRESULT hr = stand_in::FetchWebBody(url, kMaxPackage, &body);
    if (FAILED(hr)) return hr;
    Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return HRESULT_FROM_WIN32(GetLastError());
    DWORD written = 0;
    if (WriteFile(file.get(), body.data(), DWORD(body.size()), &written, nullptr) && written == body.size())
        return S_OK;
    hr = HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
    file.reset();
    DeleteFileA(path.c_str());
    return hr;
}

}  // namespace vd::update_manager
