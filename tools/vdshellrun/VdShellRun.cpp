// VdShellRun: starts a program through the desktop's shell, so that it runs
// with the token of the user the desktop belongs to, never with the caller's.
// Setup runs with an administrator's token; the agent and the update engine
// it starts after an installation must not inherit it.
//
//   VdShellRun PROGRAM [ARGUMENTS...]
//
// Exit code 0 when the desktop's shell took the request, 1 when there is no
// desktop shell to ask or it refused (nothing is started then: the Run values
// start the programs at the next logon), 2 on a bad argument.
#include <windows.h>
#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "support/owners.h"
#include "support/wide_text.h"

namespace {

// A string the caller owns, as COM passes text.
BSTR WideString(const std::string& text) { return SysAllocString(vd::Widen(text.c_str()).c_str()); }

// The Shell.Application object of the process that shows the desktop, reached
// through the desktop's own view: one created here would run in this process,
// with this process's token.
HRESULT DesktopShell(vd::ComPtr<IShellDispatch2>* shell) {
    vd::ComPtr<IShellWindows> windows;
    HRESULT hr = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                  windows.receiveVoid());
    if (FAILED(hr)) return hr;
    vd::Variant desktop(static_cast<LONG>(CSIDL_DESKTOP)), root;
    LONG window = 0;
    vd::ComPtr<IDispatch> browserWindow;
    hr = windows->FindWindowSW(desktop.get(), root.get(), SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                               browserWindow.receive());
    if (hr != S_OK || !browserWindow) return FAILED(hr) ? hr : E_FAIL;
    vd::ComPtr<IServiceProvider> services;
    if (FAILED(hr = browserWindow.As(IID_IServiceProvider, &services))) return hr;
    vd::ComPtr<IShellBrowser> browser;
    hr = services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.receiveVoid());
    if (FAILED(hr)) return hr;
    vd::ComPtr<IShellView> view;
    if (FAILED(hr = browser->QueryActiveShellView(view.receive())) || !view) return FAILED(hr) ? hr : E_FAIL;
    vd::ComPtr<IDispatch> background;
    hr = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.receiveVoid());
    if (FAILED(hr)) return hr;
    vd::ComPtr<IShellFolderViewDual> folderView;
    if (FAILED(hr = background.As(IID_IShellFolderViewDual, &folderView))) return hr;
    vd::ComPtr<IDispatch> application;
    if (FAILED(hr = folderView->get_Application(application.receive())) || !application)
        return FAILED(hr) ? hr : E_FAIL;
    return application.As(IID_IShellDispatch2, shell);
}

std::string FolderOf(const std::string& program) {
    const size_t slash = program.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !argv[1][0]) {
        fputs("usage: VdShellRun PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    const std::string program = argv[1];
    std::string arguments;
    for (int i = 2; i < argc; ++i) arguments += (i > 2 ? " " : "") + std::string(argv[i]);

    vd::ComApartment apartment;
    vd::ComPtr<IShellDispatch2> shell;
    HRESULT hr = DesktopShell(&shell);
    if (SUCCEEDED(hr)) {
        vd::Bstr file(WideString(program));
        vd::Variant parameters(WideString(arguments)), directory(WideString(FolderOf(program))),
            verb(WideString("open")), show(static_cast<LONG>(SW_SHOWNORMAL));
        hr = shell->ShellExecute(file.get(), *parameters.get(), *directory.get(), *verb.get(), *show.get());
    }
    if (FAILED(hr)) {
        fprintf(stderr, "VdShellRun: the desktop's shell did not start %s (0x%08lx)\n", program.c_str(),
                static_cast<unsigned long>(hr));
        return 1;
    }
    printf("VdShellRun: the desktop's shell starts %s\n", program.c_str());
    return 0;
}
