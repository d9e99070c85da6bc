#include "outside/common/web_fetch.h"

#include <wininet.h>

#include "support/owners.h"

namespace vd::stand_in {

namespace {

constexpr DWORD kStepTimeoutMs = 5000;

struct InternetTraits {
    static HINTERNET Empty() { return nullptr; }
    static bool Valid(HINTERNET h) { return h != nullptr; }
    static void Free(HINTERNET h) { InternetCloseHandle(h); }
};
using InternetHandle = Owner<HINTERNET, InternetTraits>;

HRESULT LastError() { return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_GEN_FAILURE); }

}  // namespace

bool IsWebAddress(const std::string& url) {
    return _strnicmp(url.c_str(), "http://", 7) == 0 || _strnicmp(url.c_str(), "https://", 8) == 0;
}

HRESULT FetchWebBody(const std::string& url, size_t maxBytes, std::string* body) {
    body->clear();
    if (!IsWebAddress(url)) return E_INVALIDARG;
    InternetHandle internet(InternetOpenA("VandrelStandIn", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!internet) return LastError();
    DWORD timeout = kStepTimeoutMs;
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT})
        InternetSetOptionA(internet.get(), option, &timeout, sizeof timeout);
    InternetHandle request(InternetOpenUrlA(internet.get(), url.c_str(), nullptr, 0,
                                            INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD, 0));
    if (!request) return LastError();
    DWORD status = 0, size = sizeof status;
    if (!HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return LastError();
    if (status != 200) return HRESULT_FROM_WIN32(ERROR_HTTP_INVALID_SERVER_RESPONSE);
    char piece[4096];
    DWORD got = 0;
    while (InternetReadFile(request.get(), piece, sizeof piece, &got) && got) {
        if (body->size() + got > maxBytes) return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
        body->append(piece, got);
    }
    return S_OK;
}

}  // namespace vd::stand_in
