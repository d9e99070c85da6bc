// vdupdmgr.exe: a stand-in for the suite's update manager, a COM local
// server of the manager class (IVdUpdateManager, keyed creation only).
//   /RegServer, /UnregServer   register or remove the class
//   -Embedding (or nothing)    serve until the last object and download are gone
#include <windows.h>

#include "interfaces/suite_classes.h"
#include "outside/common/local_server.h"
#include "outside/vdupdmgr/manager_object.h"

namespace {

IUnknown* ManagerClassObject() {
    static vd::update_manager::ManagerClassObject classObject;
    return &classObject;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return vd::stand_in::RunLocalServerProgram(vd::kUpdateManagerClassText, vd::kUpdateManagerClassId,
                                               "Vandrel Update Manager", ManagerClassObject, true);
}
