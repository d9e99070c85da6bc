#pragma once
// What callers of the update manager (vdupdmgr.exe, IVdUpdateManager in
// vdupdmgr.idl) rely on besides the interface: the item states, and the
// files the stand-in keeps beside its program.
namespace vd::update_manager {

enum ItemState : long {
    kQueued = 8001,       // waiting for its download
    kDownloading = 8002,
    kDownloadFailed = 8003,
    kReady = 8004,        // downloaded and ready to install
    kInstalling = 8005,
    kFinished = 8006,     // a final state with its own message (installed)
};

// The queue, one item a line, kept across runs.
constexpr char kQueueFileName[] = "vdupdmgr.queue";
// One line per call.
constexpr char kCallLogName[] = "vdupdmgr.log";
// The server program beside which the manager's user interface must lie.
constexpr char kUserInterfaceName[] = "VdUpdUI.exe";

}  // namespace vd::update_manager
