#pragma once
// The site lock: the security index answers only inside the suite's own web
// pages or a trusted container. Decided once per object, by the first client
// site or the first host names given.
#include <windows.h>
#include <ole2.h>

#include "support/owners.h"

namespace vd::secindex {

extern const wchar_t kContainerAccessKey[];     // SetHostNames' container object name

class SiteLock {
public:
    // Holds the site; the first non-null site is examined if nothing is decided.
    void SetClientSite(IOleClientSite* site);
    IOleClientSite* site() const { return site_.get(); }
    // Decides by the access key if nothing is decided; S_OK when allowed.
    HRESULT SetHostNames(LPCOLESTR containerObject);
    bool allowed() const { return decided_ && allowed_; }
    void ReleaseSite() { site_.reset(); }

private:
    bool CheckSite(IOleClientSite* site);

    ComPtr<IOleClientSite> site_;
    bool decided_ = false;
    bool allowed_ = false;
};

// The host name of a URL through WinINet; false when there is none.
bool HostOfUrl(const char* url, char* host, DWORD capacity);

}  // namespace vd::secindex
