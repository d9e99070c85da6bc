#include "trusted_files.h"

#include <shlobj.h>
#include <string.h>

namespace vd {
namespace {

bool IsDriveAbsolute(const char* path) {
    return path && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

// `path` lies below `folder` (both canonical), compared without regard to case.
bool IsInside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size() + 1) return false;
    return _strnicmp(path.c_str(), folder.c_str(), folder.size()) == 0 &&
           (path[folder.size()] == '\\' || folder.back() == '\\');
}

std::string CanonicalFolder(const char* folder) { return folder && folder[0] ? CanonicalPath(folder) : ""; }

std::string SpecialFolder(int csidl) {
    char folder[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) return std::string();
    return CanonicalFolder(folder);
}

std::string SystemFolder() {
    char folder[MAX_PATH] = "";
    const UINT n = GetSystemDirectoryA(folder, sizeof(folder));
    return n && n < sizeof(folder) ? CanonicalFolder(folder) : std::string();
}

}  // namespace

std::string CanonicalPath(const char* path) {
    if (!IsDriveAbsolute(path)) return std::string();
    char full[MAX_PATH], longPath[MAX_PATH];
    DWORD n = GetFullPathNameA(path, sizeof(full), full, nullptr);
    if (!n || n >= sizeof(full)) return std::string();
    n = GetLongPathNameA(full, longPath, sizeof(longPath));
    if (!n || n >= sizeof(longPath)) return std::string();
    return longPath;
}

bool SameFile(const char* a, const char* b) {
    const std::string first = CanonicalPath(a);
    return !first.empty() && _stricmp(first.c_str(), CanonicalPath(b).c_str()) == 0;
}

bool IsLocalFile(const char* path) {
    const std::string canonical = CanonicalPath(path);
    if (canonical.empty()) return false;
    const char root[] = {canonical[0], ':', '\\', '\0'};
    if (GetDriveTypeA(root) != DRIVE_FIXED) return false;
    const DWORD attributes = GetFileAttributesA(canonical.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsTrustedCodeFile(const char* path) {
    if (!IsLocalFile(path)) return false;
    const std::string canonical = CanonicalPath(path);
    for (const std::string& folder :
         {SpecialFolder(CSIDL_PROGRAM_FILES), SpecialFolder(CSIDL_PROGRAM_FILESX86), SystemFolder()}) {
        if (IsInside(canonical, folder)) return true;
    }
    return false;
}

}  // namespace vd
