#include "menu_rebuild.h"

#include "agent_services.h"
#include "tray.h"

namespace vd::agent {

namespace {

void RebuildMenu() {
    std::vector<adf::IconStateEntry> entries;
    ComPtr<adf::MenuModel> model = BuildMenuModel(&entries);
    tray::ReplaceIconStateEntries(std::move(entries));
    // A rebuild that comes out empty keeps the menu the user has.
    if (model && !model->items().empty())
        SendMessageA(MainWindow(), kAdoptMenuModelMessage, 0, reinterpret_cast<LPARAM>(model.get()));
    tray::PollIconStates();
    tray::RefreshTrayIcon();
}

DWORD WINAPI RebuildThread(void*) {
    const HRESULT hr = CoInitialize(nullptr);
    if (hr == S_OK) {
        RebuildMenu();
        CoUninitialize();
    } else if (SUCCEEDED(hr)) {
        CoUninitialize();
    }
    UnlockModule();
    return 0;
}

}  // namespace

void StartMenuRebuild() {
    LockModule();
    Handle thread(CreateThread(nullptr, 0, RebuildThread, nullptr, 0, nullptr));
    if (!thread) UnlockModule();
}

}  // namespace vd::agent
