#include "update/engine/engine_instance.h"

#include <cstring>
#include <string>
#include <vector>

#include "interfaces/engine_window.h"
#include "interfaces/vduilib.h"
#include "support/process.h"
#include "support/resource_module.h"
#include "support/security.h"
#include "update/update_log.h"
#include "update/engine/window_ops.h"

namespace vd {

namespace {

// A hung engine must not hang the one that asks.
constexpr UINT kIdentifyTimeoutMs = 5000;

bool EngineRuns() {
    Handle semaphore(OpenSemaphoreA(SYNCHRONIZE, FALSE, kEngineSemaphore));
    return static_cast<bool>(semaphore);
}

// This program's file name, as the process list names it.
std::string OwnFileName() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (!length || length >= MAX_PATH) return std::string();
    const char* slash = strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// An engine whose starter ended between creating it and letting it run (an
// uninstaller ended part-way) waits for good, holding the program file: it
// is let run, and waited for (bounded) until it has ended or shows its
// window, so that it ends like any other.
void LetSuspendedEnginesRun(const ResourceModule& resources, DWORD timeoutMs) {
    std::vector<DWORD> ids;
    const std::string name = OwnFileName();
    if (name.empty() || SessionProcessesNamed(name.c_str(), &ids) != 0) return;
    const DWORD start = GetTickCount();
    for (DWORD id : ids) {
        Handle process(OpenProcess(SYNCHRONIZE, FALSE, id));
        if (!process || !ResumeIfLeftSuspended(id)) continue;
        UpdateLog("An engine process (%lu) left suspended by its starter was let run.", static_cast<unsigned long>(id));
        while (WaitForSingleObject(process.get(), 50) == WAIT_TIMEOUT && !FindRunningEngineWindow(resources) &&
               GetTickCount() - start < timeoutMs) {
        }
    }
}

}  // namespace

// The engine's window answers its identify cookie; its title only narrows
// the search, and is left out when the resources are gone (an uninstall
// after one that ended part-way).
HWND FindRunningEngineWindow(const ResourceModule& resources) {
    char title[512] = "";
    const char* named = resources.FormatModuleMessage(kEngineTitleId, title, sizeof(title), nullptr) ? title : nullptr;
    for (HWND window = FindWindowExA(nullptr, nullptr, VDUI_DIALOG_CLASS, named); window;
         window = FindWindowExA(nullptr, window, VDUI_DIALOG_CLASS, named)) {
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutA(window, WM_IDENTIFY, kIdentifyCookie, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                kIdentifyTimeoutMs, &answer) &&
            answer == kIdentifyCookie)
            return window;
    }
    return nullptr;
}

Handle ClaimEngineInstance(const ResourceModule& resources, bool* anotherRuns) {
    *anotherRuns = false;
    Handle semaphore(CreateSemaphoreA(nullptr, 1, 1, kEngineSemaphore));
    if (!semaphore) return semaphore;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        GrantNullDacl(semaphore.get());  // engines of every logon see it
        return semaphore;
    }
    semaphore.reset();
    *anotherRuns = true;
    // A running engine in schedule mode has an invisible window and is left alone.
    HWND running = FindRunningEngineWindow(resources);
    if (running && IsWindowVisible(running)) {
        BringToForeground(running);
        UpdateLogLine("2nd instance identified manual update window.  Attempted to SetForeground.");
    }
    return semaphore;
}

bool CloseRunningEngine(const ResourceModule& resources, DWORD timeoutMs) {
    LetSuspendedEnginesRun(resources, timeoutMs);
    if (!EngineRuns()) return true;
    if (HWND running = FindRunningEngineWindow(resources)) PostMessageA(running, WM_CLOSE, 0, 0);
    const DWORD start = GetTickCount();
    while (EngineRuns()) {
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(50);
    }
    return true;
}

}  // namespace vd
