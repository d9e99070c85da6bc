// vdupdmgr.exe: a stand-in for the suite's update manager, a COM local
// server of the manager class (IVdUpdateManager, keyed creation only).
//   /RegServer, /UnregServer   register or remove the class
//   -Embedding (or nothing)    serve until the last object and download are gone
#include <windows.h>

#include "interfaces/suite_classes.h"
#include "outside/common/local_server.h"
#include "outside/vdupdmgr/manager_object.h"
#include "support/owners.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace vd;
    for (int i = 1; i < __argc; ++i) {
        const char* option = stand_in::OptionOf(__argv[i]);
        if (!option) continue;
        if (!lstrcmpiA(option, "RegServer"))
            return int(stand_in::RegisterLocalServer(kUpdateManagerClassText, "Vandrel Update Manager", true));
        if (!lstrcmpiA(option, "UnregServer"))
            return int(stand_in::RegisterLocalServer(kUpdateManagerClassText, "", false));
    }
    ComApartment apartment;
    if (FAILED(apartment.result())) return 1;
    update_manager::ManagerClassObject classObject;
    return stand_in::ServeClassObject(kUpdateManagerClassId, &classObject);
}
