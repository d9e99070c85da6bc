#pragma once
// The engine's side of the update manager (an outside program of the suite
// that downloads found updates in the background and installs them).
// COM must be initialised on the calling thread.
#include <windows.h>

#include <string>

#include "update/update_config.h"

namespace vd {

enum class QueuedDownloadState {
    None,              // nothing waits (or another state, handed back to the manager)
    WaitingToInstall,  // 8004: downloaded, the window offers installation
    Finished,          // 8006: a final state; its message is shown once, then the item is handed back
};

struct QueuedDownload {
    QueuedDownloadState state = QueuedDownloadState::None;
    std::string item;         // the manager's name of the download
    std::string displayName;  // as the manager gives it (may be empty)
};

// Ping thread, manual mode with background download on: the state of the
// manager's first queued download.
QueuedDownload CheckQueuedDownload();
// Ping thread: hands a found update to the manager; 0 when queued, else 1.
DWORD QueueBackgroundDownload(const BackgroundDownload& record);
// Window thread (the install button): installs `item`, the download that
// was offered. 0 when installed; ERROR_NOT_FOUND when that download no
// longer waits to be installed; else another error.
DWORD InstallQueuedUpdate(const std::string& item);

}  // namespace vd
