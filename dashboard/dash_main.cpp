// VdDash.exe: the dashboard page and the update options. One instance runs;
// a second start hands its command over and ends.
#include <windows.h>

#include <string>

#include "customization/customization.h"
#include "dashboard/controllers.h"
#include "interfaces/vduilib.h"
#include "dashboard/html_host.h"
#include "dashboard/startup.h"
#include "support/dpi.h"
#include "support/owners.h"
#include "support/security.h"

namespace {

using namespace vd;
using namespace vd::dash;

// Fixed text, used only when the resource module itself failed to load, since Message then has no
// texts to give.
constexpr char kNoResourcesCaption[] = "Vandrel Bastion";
constexpr char kNoResourcesText[] =
    "Application resources could not be loaded successfully.\n\nPlease reinstall Vandrel Bastion.";
constexpr UINT kErrorBox = MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST;

enum : DWORD { MSG_CAPTION = 1, MSG_NO_UILIB = 1004, MSG_MISSING_COMPONENT = 1010, MSG_NO_MEMORY = 1014 };

// Both texts come from the resource module, so this helps only after LoadNextToProgram has
// succeeded.
void ShowError(DashboardApp& app, DWORD message, UINT style) {
    MessageBoxA(nullptr, app.Message(message).c_str(), app.Message(MSG_CAPTION).c_str(), style);
}

// The single-instance mutex, or an empty owner with `exists` set when another
// dashboard holds it.
Handle CreateInstanceMutex(bool* exists, bool* failed) {
    *exists = *failed = false;
    // The mutex is created owned. A later start gets a handle to the same mutex with
    // ERROR_ALREADY_EXISTS, and that handle is dropped at once by returning an empty owner.
    Handle mutex(CreateMutexA(nullptr, TRUE, kDashboardInstanceName));
    if (!mutex) {
        *failed = true;
        return mutex;
    }
    // GetLastError must be read right after CreateMutexA, before any other call can change it.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        *exists = true;
        return Handle();
    }
    // On NT a failure to set the null DACL counts as failed, not as another instance running.
    if (IsWindowsNT() && GrantNullDacl(mutex.get()) != 0) {
        *failed = true;
        return Handle();
    }
    return mutex;
}

// VduiLib.dll of the program folder, initialized so the skinned dialog
// classes exist. Empty on failure.
Library LoadUiLibrary(const std::string& programDir) {
    // The library is loaded by full path from the program folder.
    Library library(LoadLibraryA((programDir + "\\VduiLib.dll").c_str()));
    if (!library) return library;
    auto init = reinterpret_cast<PFN_InitVduilib>(reinterpret_cast<void*>(GetProcAddress(library.get(), "InitVduilib")));
    // A missing InitVduilib or a non-zero result from it drops the library, so the caller sees an
    // empty owner.
    if (!init || init() != 0) return Library();
    return library;
}

// With HideDash the main window is still made, but no page configuration is read or stored.
bool SetUpPages(DashboardApp& app, bool hideDash) {
    if (app.CreateMainWindow() != 0) return false;
    if (hideDash) return true;
    PageWindowInfo page;
    if (!ReadPageConfig(app.programDir(), &page)) return false;
    app.SetPageWindow(kDashboardPage, page);
    return true;
}

int RunDashboard(const char* arguments) {
    ComApartment apartment;
    DashboardApp app(MakeDashboardController);
    if (!app.resources().LoadNextToProgram(nullptr, true)) {
        MessageBoxA(nullptr, kNoResourcesText, kNoResourcesCaption, kErrorBox);
        return 1;
    }
    const ParsedCommand parsed = ParseCommandLine(arguments);
    const DashboardCommand command{parsed.command, parsed.tab};
    const bool hideDash = ReadCustomNumber("HideDash", 0) != 0;
    // A hidden dashboard ends on the start command before touching the mutex, so it neither runs
    // nor forwards it; update still proceeds.
    if (command.command == DASH_CMD_START && hideDash) return 0;

    bool exists = false, failed = false;
    Handle mutex = CreateInstanceMutex(&exists, &failed);
    // The second instance hands its command to the first and exits with 0 only when forwarding
    // worked.
    if (exists) return ForwardToRunningDashboard(command) ? 0 : 1;
    if (failed) {
        ShowError(app, MSG_NO_MEMORY, MB_ICONERROR);
        return 1;
    }
    if (!CheckComponents(app.programDir(), hideDash)) {
        ShowError(app, MSG_MISSING_COMPONENT, kErrorBox);
        return 1;
    }
    Library uiLibrary = LoadUiLibrary(app.programDir());
    if (!uiLibrary) {
        ShowError(app, MSG_NO_UILIB, kErrorBox);
        return 1;
    }
    if (!SetUpPages(app, hideDash)) {
        ShowError(app, MSG_NO_UILIB, MB_ICONERROR);
        return 1;
    }
    // The own command goes through the same queue as forwarded ones. The loop ends when
    // ReleaseBusy posts WM_QUIT after the busy count returns to 0.
    if (!app.PostCommand(command)) return 1;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    app.DestroyMainWindow();
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) {
    vd::DeclareDpiAwareness();
    // An exception escaping the run ends the process with exit code 1.
    try {
        return RunDashboard(arguments);
    } catch (...) {
        return 1;
    }
}
