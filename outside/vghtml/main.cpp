// vghtml.exe: a stand-in for the suite's HTML dialog host, a COM local
// server of the host class (IVgHtmlHost).
//   /RegServer, /UnregServer   register or remove the class
//   -Embedding (or nothing)    serve until the last object and window are gone
#include <windows.h>

#include "interfaces/suite_classes.h"
#include "outside/common/local_server.h"
#include "outside/vghtml/host_object.h"

namespace {

IUnknown* HostClassObject() {
    static vd::html_host::HostClassFactory factory;
    return &factory;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return vd::stand_in::RunLocalServerProgram(vd::kHtmlHostClassText, vd::kHtmlHostClassId,
                                               "Vandrel HTML Dialog Host", HostClassObject);
}
