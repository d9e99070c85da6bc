#include "update/engine/update_manager_link.h"

#include "interfaces/suite_classes.h"
#include "interfaces/update_manager.h"
#include "support/keyed_object.h"
#include "support/owners.h"
#include "support/path_rules.h"
#include "support/update_manager_client.h"
#include "support/wide_text.h"
#include "update/update_log.h"

namespace vd {

namespace {

HRESULT CreateUpdateManager(ComPtr<IVdUpdateManager>* manager) {
    HRESULT hr = E_FAIL;
    try {
        hr = CreateKeyedObject(kUpdateManagerClassId, IID_IVdUpdateManager, manager->receiveVoid());
    } catch (...) {
        hr = E_FAIL;
    }
    if (SUCCEEDED(hr) && !*manager) hr = E_NOINTERFACE;
    if (FAILED(hr)) {
        manager->reset();
        UpdateLog("FAILED to create Update manager object HRESULT:%X", unsigned(hr));
    }
    return hr;
}

Bstr Wide(const std::string& text) { return Bstr(SysAllocString(Widen(text.c_str()).c_str())); }

std::string ItemName(IVdUpdateManager* manager, BSTR item) {
    Bstr name;
    if (FAILED(manager->GetItemName(item, name.receive()))) return std::string();
    return Narrow(name.get());
}

}  // namespace

QueuedDownload CheckQueuedDownload() {
    QueuedDownload download;
    try {
        ComPtr<IVdUpdateManager> manager;
        if (FAILED(CreateUpdateManager(&manager))) return download;
        Bstr item;
        if (GetFirstQueuedItem(manager.get(), &item) != S_OK) return download;
        LONG state = 0;
        const HRESULT hr = manager->GetItemState(item.get(), &state);
        download.item = Narrow(item.get());
        UpdateLog("Update manager: first queued download '%s', state %ld (HRESULT:%X)", download.item.c_str(),
                  static_cast<long>(state), unsigned(hr));
        if (SUCCEEDED(hr) && (state == update_manager::kReady || state == update_manager::kFinished)) {
            download.displayName = ItemName(manager.get(), item.get());
            if (state == update_manager::kReady) {
                download.state = QueuedDownloadState::WaitingToInstall;
                return download;
            }
            download.state = QueuedDownloadState::Finished;
        }
        // A finished download has had its say; any other is not ready: both go back to the manager.
        manager->ProcessItem(item.get());
        return download;
    } catch (...) {
        return QueuedDownload();
    }
}

DWORD QueueBackgroundDownload(const BackgroundDownload& record) {
    if (!record.complete()) {
        UpdateLogLine("Invalid parameters for QueueBackgroundDownload");
        return 1;
    }
    // The manager downloads and installs what it is given: only web addresses.
    if (!IsWebUrl(record.url)) {
        UpdateLog("ERROR!  QueueBackgroundDownload refused: not an http or https address; BkgndUpdUrl: '%s'",
                  record.url.c_str());
        return 1;
    }
    try {
        ComPtr<IVdUpdateManager> manager;
        if (FAILED(CreateUpdateManager(&manager))) return 1;
        LONG result = 1;
        const HRESULT hr = manager->QueueBackgroundDownload(Wide(record.appId).get(), Wide(record.adfPath).get(), 0,
                                                            Wide(record.url).get(), &result);
        if (FAILED(hr) || result != 0) {
            UpdateLogLine("Unable to queue update for background downloading");
            return 1;
        }
        UpdateLogLine("Successfully Queued update for background downloding");
        return 0;
    } catch (...) {
        return 1;
    }
}

DWORD InstallQueuedUpdate(const std::string& item) {
    if (item.empty()) return ERROR_NOT_FOUND;
    try {
        ComPtr<IVdUpdateManager> manager;
        const HRESULT created = CreateUpdateManager(&manager);
        if (FAILED(created)) return DWORD(created);
        // Only the download the window offered is installed; the queue may have changed since.
        const Bstr offered = Wide(item);
        LONG state = 0;
        if (FAILED(manager->GetItemState(offered.get(), &state)) || state != update_manager::kReady) {
            UpdateLog("InstallQueuedUpdate: the offered download '%s' no longer waits (state %ld).", item.c_str(),
                      static_cast<long>(state));
            return ERROR_NOT_FOUND;
        }
        LONG result = 1;
        const HRESULT hr = manager->InstallItem(offered.get(), &result);
        UpdateLog("InstallQueuedUpdate: InstallItem '%s' HRESULT:%X result %ld", item.c_str(), unsigned(hr),
                  static_cast<long>(result));
        if (FAILED(hr)) return DWORD(hr);
        return result == 0 ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
    } catch (...) {
        return 1;
    }
}

}  // namespace vd
