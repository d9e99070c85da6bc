// VdBackDriver.exe <vdback.dll>: runs the library's uninstaller once, as the
// agent does, and exits with its result. Tests start it under another
// Windows version (AppDefaults) to run the Windows 9x branch.
#include <windows.h>

#include <cstdio>

#include "interfaces/vdback.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: VdBackDriver <vdback.dll>\n");
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    if (!library) return 3;
    const auto uninstall = reinterpret_cast<vd::DHUninstallAgentFn>(
        reinterpret_cast<void*>(GetProcAddress(library, vd::kUninstallAgentExport)));
    const int result = uninstall ? uninstall() : 4;
    FreeLibrary(library);
    return result;
}
