#include "update_config.h"

#include "support/owners.h"
#include "support/settings.h"
#include "update/update_log.h"

namespace vd {

Config::Config() {}

Config::~Config() {
    Replace(&pendingUpdate_, nullptr);
    Replace(&pendingAlert_, nullptr);
}

void Config::Init() {
    DWORD value = 0;
    if (ReadAgentProtectedDword("Update", "AutoCheckUpd", &value) != 0) {
        value = 3;
        const LONG written = WriteAgentProtected("Update", "AutoCheckUpd", REG_DWORD, &value, sizeof(value));
        if (written != ERROR_SUCCESS)
            UpdateLog("ERROR!  The default \"AutoCheckUpd\" (3) could not be written (%ld); it is used all the same.",
                      long(written));
    }
    autoCheck = value >= 1 && value <= 3;
    backgroundDownload = value == 2 || value == 3;
}

void Config::Replace(InetResponse** slot, InetResponse* response) {
    if (response) response->AddRef();
    if (*slot) (*slot)->Release();
    *slot = response;
}

void Config::SetPendingUpdate(InetResponse* response, const std::string& serviceName) {
    CriticalSectionLock lock(lock_);
    Replace(&pendingUpdate_, response);
    serviceName_ = serviceName;
}

void Config::SetPendingAlert(InetResponse* response) {
    CriticalSectionLock lock(lock_);
    Replace(&pendingAlert_, response);
}

void Config::SetBackgroundDownload(const BackgroundDownload& record) {
    CriticalSectionLock lock(lock_);
    background_ = {record.appId.substr(0, 9), record.url.substr(0, 2083), record.adfPath.substr(0, 259)};
}

InetResponse* Config::PendingUpdate(std::string* serviceName) const {
    CriticalSectionLock lock(lock_);
    if (serviceName) *serviceName = serviceName_;
    if (pendingUpdate_) pendingUpdate_->AddRef();
    return pendingUpdate_;
}

InetResponse* Config::PendingAlert() const {
    CriticalSectionLock lock(lock_);
    if (pendingAlert_) pendingAlert_->AddRef();
    return pendingAlert_;
}

BackgroundDownload Config::PendingBackgroundDownload() const {
    CriticalSectionLock lock(lock_);
    return background_;
}

}  // namespace vd
