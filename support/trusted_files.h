#pragma once
// Files named by values that every local user can write (the suite's
// registry tree grants Everyone access): which of them may be read, and which
// may be run or loaded as code.
#include <windows.h>

#include <string>

namespace vd {

// An existing file (not a folder) named by an absolute path on a fixed local
// drive ("C:\..."): no network share, device path or relative path.
bool IsLocalFile(const char* path);

// A local file (above) inside the Program Files folder or the system folder,
// the only places from which such a value may name a program or a DLL to load
// as code.
bool IsTrustedCodeFile(const char* path);

// The long, absolute form of an existing file's path; "" when there is none.
std::string CanonicalPath(const char* path);

// Whether two paths name the same existing file.
bool SameFile(const char* a, const char* b);

}  // namespace vd
