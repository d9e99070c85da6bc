#include "legacy/server_unregistration.h"

#include "support/owners.h"
#include "support/process.h"

namespace vd::legacy {

namespace {

using DllUnregisterServerFn = HRESULT(STDAPICALLTYPE*)();

}  // namespace

void UnregisterLibrary(const std::string& path) {
    Library library(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!library) return;
    const auto unregister = reinterpret_cast<DllUnregisterServerFn>(
        reinterpret_cast<void*>(GetProcAddress(library.get(), "DllUnregisterServer")));
    if (!unregister) return;
    ComApartment apartment;
    unregister();
}

void UnregisterProgram(const std::string& path, DWORD waitMs) {
    const size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos) return;
    const std::string folder = path.substr(0, slash == 2 ? 3 : slash);  // "C:\" rather than "C:"
    ProcessOptions options;
    options.directory = folder.c_str();
    options.creationFlags = NORMAL_PRIORITY_CLASS;
    options.desktop = "winsta0\\default";
    StartedProcess started;
    if (StartProcess("\"" + path + "\" -unregserver", options, &started) == ERROR_SUCCESS)
        WaitForSingleObject(started.process.get(), waitMs);
}

}  // namespace vd::legacy
