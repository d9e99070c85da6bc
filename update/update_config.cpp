#include "update_config.h"

#include "support/owners.h"
#include "support/settings.h"
#include "update/update_log.h"

namespace vd {

Config::Config() {}

Config::~Config() {}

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

void Config::SetPendingUpdate(AnswerValue answer, const std::string& serviceName) {
    CriticalSectionLock lock(lock_);
    pendingUpdate_ = std::move(answer);
    serviceName_ = serviceName;
}

void Config::SetPendingAlert(AnswerValue answer) {
    CriticalSectionLock lock(lock_);
    pendingAlert_ = std::move(answer);
}

void Config::SetBackgroundDownload(const BackgroundDownload& record) {
    CriticalSectionLock lock(lock_);
    background_ = {record.appId.substr(0, 9), record.url.substr(0, 2083), record.adfPath.substr(0, 259)};
}

AnswerValue Config::PendingUpdate(std::string* serviceName) const {
    CriticalSectionLock lock(lock_);
    if (serviceName) *serviceName = serviceName_;
    return pendingUpdate_;
}

AnswerValue Config::PendingAlert() const {
    CriticalSectionLock lock(lock_);
    return pendingAlert_;
}

BackgroundDownload Config::PendingBackgroundDownload() const {
    CriticalSectionLock lock(lock_);
    return background_;
}

}  // namespace vd
