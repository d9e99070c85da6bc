#pragma once
// The suite's trust rules for paths and URLs taken from values any local
// user can write (see path_rules.h for the rule and the URL checks). Every
// reader of such a value asks here before it starts, loads or reads what the
// value names, and logs a refusal in its own words.
//
//   IsTrustedCodePath  a program, DLL or class server to start or load
//   IsLocalFilePath    a file to read
//   IsWebUrl           a URL to open or fetch (path_rules.h)
//
// Paths are compared in full, canonical form (".." resolved), long and short
// (8.3) forms alike.
#include <string>

#include "support/path_rules.h"

namespace vd {

// An absolute path (drive letter) on a fixed local drive: never a UNC,
// "\\?\" or "\\.\" form, nor a mapped network, removable or optical drive.
// `full`, when given, receives the canonical full path.
bool IsLocalFilePath(const char* path, std::string* full = nullptr);

// A local file path inside the Program Files folder (either view on 64-bit
// systems) or the system folder.
bool IsTrustedCodePath(const char* path);

// An existing file (not a folder) at a local file path.
bool IsExistingLocalFile(const char* path);
// An existing file (not a folder) at a trusted code path.
bool IsTrustedCodeFile(const char* path);
// Whether two local paths name the same existing file (long and short
// spellings alike).
bool SameFile(const char* a, const char* b);

// A local file path inside `folder` (itself any form of a local folder),
// such as a program's own folder.
bool IsLocalPathInsideFolder(const char* path, const char* folder);

}  // namespace vd
