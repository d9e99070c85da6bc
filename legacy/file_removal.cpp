#include "legacy/file_removal.h"

#include <vector>

#include "legacy/inf_rules.h"
#include "support/owners.h"

namespace vd::legacy {

namespace {

// WinInit.Ini is a small text file; anything larger is not one we should rewrite.
constexpr DWORD kWinInitLimit = 1024 * 1024;

void ClearReadOnly(const std::string& path, DWORD attributes) {
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path.c_str(), (attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) |
                                             FILE_ATTRIBUTE_NORMAL);
}

bool IsGoneAlready(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_DRIVE;
}

struct FoundItem {
    std::string path;
    DWORD attributes;
    bool dotFolder;
};

// The matches of a pattern, listed before anything is deleted, so that
// deleting never disturbs the search.
std::vector<FoundItem> ListMatches(const std::string& pattern) {
    std::vector<FoundItem> items;
    const size_t slash = pattern.find_last_of('\\');
    if (slash == std::string::npos) return items;
    const std::string folder = pattern.substr(0, slash);
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA(pattern.c_str(), &found));
    if (!search) return items;
    do {
        FoundItem item{std::string(), found.dwFileAttributes, found.cFileName[0] == '.'};
        if (JoinPath(folder, found.cFileName, &item.path)) items.push_back(std::move(item));
    } while (FindNextFileA(search.get(), &found));
    return items;
}

std::string ReadWholeFile(HANDLE file, bool* ok) {
    *ok = false;
    const DWORD size = GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE || size > kWinInitLimit) return std::string();
    std::string text(size, '\0');
    DWORD read = 0;
    if (size && (!ReadFile(file, &text[0], size, &read, nullptr) || read != size)) return std::string();
    *ok = true;
    return text;
}

}  // namespace

void RemovalResult::Add(const RemovalResult& other) {
    ok = ok && other.ok;
    scheduled = scheduled || other.scheduled;
    kept = kept || other.kept;
}

RemovalResult FileRemover::DeleteMatching(const std::string& pattern, bool recursive, const KeepRule& keep) const {
    RemovalResult result;
    for (const FoundItem& item : ListMatches(pattern)) {
        if (item.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (item.dotFolder || !recursive) continue;
            result.Add(RemoveFolder(item.path, true, keep));
        } else if (keep && keep(item.path)) {
            result.kept = true;
        } else {
            result.Add(RemoveFile(item.path));
        }
    }
    return result;
}

RemovalResult FileRemover::RemoveFolder(const std::string& folder, bool recursive, const KeepRule& keep) const {
    RemovalResult result;
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return result;
    // A junction's target is somebody else's folder: only the link goes.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveDirectoryA(folder.c_str());
        return result;
    }
    std::string pattern;
    if (!JoinPath(folder, "*.*", &pattern)) return result;
    result = DeleteMatching(pattern, recursive, keep);
    if (result.kept) return result;
    ClearReadOnly(folder, attributes);
    if (RemoveDirectoryA(folder.c_str())) return result;
    // The pending rename list removes a folder after the files listed before
    // it; WinInit.Ini deletes files only.
    const DWORD error = GetLastError();
    const bool emptiedAtReboot = ntFamily_ && error == ERROR_DIR_NOT_EMPTY && result.scheduled;
    if (result.ok && (error == ERROR_ACCESS_DENIED || emptiedAtReboot)) {
        result.ok = ScheduleDeleteAtReboot(folder);
        result.scheduled = result.scheduled || result.ok;
    }
    return result;
}

RemovalResult FileRemover::RemoveFile(const std::string& path) const {
    RemovalResult result;
    ClearReadOnly(path, GetFileAttributesA(path.c_str()));
    if (DeleteFileA(path.c_str()) || IsGoneAlready(GetLastError())) return result;
    result.ok = ScheduleDeleteAtReboot(path);
    result.scheduled = result.ok;
    return result;
}

bool FileRemover::ScheduleDeleteAtReboot(const std::string& path) const {
    if (ntFamily_) return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
    return ScheduleInWinInit(path);
}

bool FileRemover::ScheduleInWinInit(const std::string& path) const {
    char shortPath[MAX_PATH];
    const DWORD length = GetShortPathNameA(path.c_str(), shortPath, sizeof(shortPath));
    if (!length || length >= sizeof(shortPath)) return false;
    char windows[MAX_PATH];
    const UINT windowsLength = GetWindowsDirectoryA(windows, sizeof(windows));
    std::string iniPath;
    if (!windowsLength || windowsLength >= sizeof(windows) || !JoinPath(windows, "WinInit.Ini", &iniPath))
        return false;
    Handle ini(CreateFileA(iniPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!ini) return false;
    bool read = false;
    const std::string text = AddRenameLine(ReadWholeFile(ini.get(), &read), shortPath);
    if (!read || SetFilePointer(ini.get(), 0, nullptr, FILE_BEGIN) != 0) return false;
    DWORD written = 0;
    return WriteFile(ini.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size() && SetEndOfFile(ini.get());
}

}  // namespace vd::legacy
