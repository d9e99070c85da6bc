#include "support/trusted_paths.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

namespace vd {

namespace {

std::string FullPath(const char* path) {
    char full[MAX_PATH];
    char* filePart = nullptr;
    const DWORD n = GetFullPathNameA(path, sizeof full, full, &filePart);
    return n && n < sizeof full ? std::string(full) : std::string();
}

// The full path with its long and short spellings, where the file exists.
std::vector<std::string> Spellings(const std::string& full) {
    std::vector<std::string> forms{full};
    char other[MAX_PATH];
    DWORD n = GetLongPathNameA(full.c_str(), other, sizeof other);
    if (n && n < sizeof other) forms.emplace_back(other);
    n = GetShortPathNameA(full.c_str(), other, sizeof other);
    if (n && n < sizeof other) forms.emplace_back(other);
    return forms;
}

bool IsOnFixedDrive(const std::string& full) {
    if (!IsDriveAbsolutePath(full)) return false;
    const char root[] = {full[0], ':', '\\', '\0'};
    return GetDriveTypeA(root) == DRIVE_FIXED;
}

bool InsideAny(const std::string& full, const std::vector<std::string>& folders) {
    const std::vector<std::string> forms = Spellings(full);
    for (const std::string& folder : folders) {
        const std::string folderFull = FullPath(folder.c_str());
        if (folderFull.empty()) continue;
        for (const std::string& folderForm : Spellings(folderFull))
            for (const std::string& form : forms)
                if (IsPathTextInsideFolder(form, folderForm)) return true;
    }
    return false;
}

std::vector<std::string> CodeFolders() {
    std::vector<std::string> folders;
    char path[MAX_PATH];
    for (int id : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86})
        if (SUCCEEDED(SHGetFolderPathA(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path))) folders.emplace_back(path);
    UINT n = GetSystemDirectoryA(path, sizeof path);
    if (n && n < sizeof path) folders.emplace_back(path);
    n = GetSystemWow64DirectoryA(path, sizeof path);
    if (n && n < sizeof path) folders.emplace_back(path);
    return folders;
}

}  // namespace

bool IsLocalFilePath(const char* path, std::string* full) {
    if (!path || !IsDriveAbsolutePath(path)) return false;
    const std::string canonical = FullPath(path);
    if (canonical.empty() || !IsOnFixedDrive(canonical)) return false;
    if (full) *full = canonical;
    return true;
}

bool IsTrustedCodePath(const char* path) {
    std::string full;
    return IsLocalFilePath(path, &full) && InsideAny(full, CodeFolders());
}

bool IsLocalPathInsideFolder(const char* path, const char* folder) {
    std::string full;
    return folder && *folder && IsLocalFilePath(path, &full) && InsideAny(full, {folder});
}

}  // namespace vd
