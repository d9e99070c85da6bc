#pragma once
// The engine's side of the update manager (an outside program of the suite
// that downloads found updates in the background and installs them).
#include <windows.h>

#include <string>

#include "update/update_config.h"

namespace vd {

enum class QueuedDownloadState {
    None,              // nothing waits (or another state, handed back to the manager)
    WaitingToInstall,  // 8004: downloaded, the window offers installation
    Failed,            // 8006
};

struct QueuedDownload {
    QueuedDownloadState state = QueuedDownloadState::None;
    std::string displayName;
};

// Ping thread, manual mode with background download on: the state of the
// manager's first queued download.
QueuedDownload CheckQueuedDownload();
// Ping thread: hands a found update to the manager; 0 when queued, else 1.
DWORD QueueBackgroundDownload(const BackgroundDownload& record);
// Window thread (the install button): 0 on success.
DWORD InstallQueuedUpdate();

}  // namespace vd
