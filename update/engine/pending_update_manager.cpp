// Until the update manager is linked: nothing is queued for download, so
// found updates are presented, and there is nothing to install.
#include "update/engine/update_manager_link.h"

#include "update/update_log.h"

namespace vd {

QueuedDownload CheckQueuedDownload() { return QueuedDownload(); }

DWORD QueueBackgroundDownload(const BackgroundDownload& record) {
    if (!record.complete()) {
        UpdateLogLine("Invalid parameters for QueueBackgroundDownload");
        return 1;
    }
    UpdateLogLine("Unable to queue update for background downloading");
    return 1;
}

DWORD InstallQueuedUpdate() {
    UpdateLogLine("InstallQueuedUpdate: no update manager in this build.");
    return 1;
}

}  // namespace vd
