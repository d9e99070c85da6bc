#include "legacy/server_unregistration.h"

#include "support/owners.h"
#include "support/process.h"
#include "support/result_log.h"
#include "support/trusted_paths.h"

namespace vd::legacy {

namespace {

using DllUnregisterServerFn = HRESULT(STDAPICALLTYPE*)();

// The agent loads and starts old servers, elevated when an administrator
// started it: only code in the maker's folders, as everywhere a path names
// code. The refusal goes to the agent's log, since this library keeps none.
bool IsServerToRun(const std::string& path) {
    if (IsTrustedCodeFile(path.c_str())) return true;
    ResultLog log;
    if (log.Init(kAgentLogCategory))
        log.Format(kAgentLogCategory, "Old server not unregistered: not a trusted program or library: %.300s",
                   path.c_str());
    return false;
}

}  // namespace

void UnregisterLibrary(const std::string& path) {
    if (!IsServerToRun(path)) return;
    Library library(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!library) return;
    const auto unregister = reinterpret_cast<DllUnregisterServerFn>(
        reinterpret_cast<void*>(GetProcAddress(library.get(), "DllUnregisterServer")));
    if (!unregister) return;
    ComApartment apartment;
    unregister();
}

void UnregisterProgram(const std::string& path, DWORD waitMs) {
    if (!IsServerToRun(path)) return;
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
