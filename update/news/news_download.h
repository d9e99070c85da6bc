#pragma once
// One news item fetched and recorded: the server's entry checked, its content
// file downloaded with the URL moniker into a temporary file, put into the
// news folder in one step, and recorded under "SecurityNews\<channel>".
#include <windows.h>
#include <urlmon.h>

#include <string>
#include <vector>

#include "update/answer_signature.h"
#include "update/inet_response.h"

namespace vd {

// The bind-status callback of the news downloads: the newest version, never
// from the cache; cancelled through the ping thread's event; and the HTTP
// status of the transfer, read through IHttpNegotiate because the URL moniker
// reports success for an error page. It lives as long as its handler and
// counts no references of its own.
class NewsBindCallback final : public IBindStatusCallback, public IHttpNegotiate {
public:
    explicit NewsBindCallback(HANDLE cancel = nullptr) : cancel_(cancel) {}
    NewsBindCallback(const NewsBindCallback&) = delete;
    NewsBindCallback& operator=(const NewsBindCallback&) = delete;

    // Forgets what the previous transfer reported.
    void StartTransfer() {
        stopStatus_ = S_OK;
        httpStatus_ = 0;
    }
    HRESULT stopStatus() const { return stopStatus_; }
    DWORD httpStatus() const { return httpStatus_; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP OnStartBinding(DWORD, IBinding*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPriority(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP OnLowResource(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override;
    STDMETHODIMP OnStopBinding(HRESULT status, LPCWSTR) override;
    STDMETHODIMP GetBindInfo(DWORD* flags, BINDINFO*) override;
    STDMETHODIMP OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

    STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additionalHeaders) override;
    STDMETHODIMP OnResponse(DWORD code, LPCWSTR, LPCWSTR, LPWSTR* additionalHeaders) override;

private:
    HANDLE cancel_;
    HRESULT stopStatus_ = S_OK;
    DWORD httpStatus_ = 0;
};

// Fetches and records the news item of `channel` from the news answer. True
// when it was downloaded and recorded; otherwise the reason is logged and the
// channel's recorded item is left as it was. `signedDigests` (null when answer
// keys are not installed) are the content digests the answer signed: the
// downloaded file must match its channel's.
bool DownloadNewsItem(NewsBindCallback& callback, InetResponse& response, const std::string& channel,
                      const std::vector<ContentDigest>* signedDigests);

// Removes what a news check ended part-way (its process killed) left behind:
// the channels' downloads in the temporary folder and abandoned fresh files
// in the news folder. Logged when there was any.
void RemoveNewsLeftovers();

}  // namespace vd
