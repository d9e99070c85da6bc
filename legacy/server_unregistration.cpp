#include "legacy/server_unregistration.h"

#include "support/owners.h"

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
    const std::string folder = path.substr(0, slash);
    std::string line = "\"" + path + "\" -unregserver";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.lpDesktop = const_cast<char*>("winsta0\\default");
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, folder.c_str(),
                        &startup, &info))
        return;
    Handle process(info.hProcess);
    Handle thread(info.hThread);
    WaitForSingleObject(process.get(), waitMs);
}

}  // namespace vd::legacy
