#pragma once
// Unregistering the previous agent's COM servers before their files go. A
// server outside the maker's folders (see trusted_paths.h) is neither loaded
// nor started; the refusal is logged in the agent's result log.
#include <windows.h>

#include <string>

namespace vd::legacy {

// Calls the library's DllUnregisterServer inside a COM apartment. The
// library's own folder is searched for what it needs, without touching the
// process's current directory (other threads of the agent use it).
void UnregisterLibrary(const std::string& path);
// Starts "\"<path>\" -unregserver" in the program's folder on the
// interactive desktop and waits for it at most waitMs: a hung server must
// not hold up the agent's start.
void UnregisterProgram(const std::string& path, DWORD waitMs);

}  // namespace vd::legacy
