// vghtml.exe: a stand-in for the suite's HTML dialog host, a COM local
// server of the host class (IVgHtmlHost).
//   /RegServer, /UnregServer   register or remove the class
//   -Embedding (or nothing)    serve until the last object and window are gone
#include <windows.h>

#include "interfaces/suite_classes.h"
#include "outside/common/local_server.h"
#include "outside/vghtml/host_object.h"
#include "support/owners.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace vd;
    for (int i = 1; i < __argc; ++i) {
        const char* option = stand_in::OptionOf(__argv[i]);
        if (!option) continue;
        if (!lstrcmpiA(option, "RegServer"))
            return int(stand_in::RegisterLocalServer(kHtmlHostClassText, "Vandrel HTML Dialog Host", true));
        if (!lstrcmpiA(option, "UnregServer"))
            return int(stand_in::RegisterLocalServer(kHtmlHostClassText, "", false));
    }
    ComApartment apartment;
    if (FAILED(apartment.result())) return 1;
    html_host::HostClassFactory factory;
    return stand_in::ServeClassObject(kHtmlHostClassId, &factory);
}
