#include "update/news/news_folder.h"

#include <shlobj.h>

#include <cstring>
#include <vector>

#include "support/grant_access.h"
#include "support/owners.h"
#include "support/settings.h"
#include "update/news/news_entry.h"
#include "update/update_log.h"

namespace vd {

namespace {

// Absent from Windows 95 and NT 4 (a static import would stop the engine
// from starting there), so both are bound from the system folder when needed
// (the library stays loaded for the process).
template <typename F>
F SystemFunction(const char* library, const char* name) {
    HMODULE module = GetModuleHandleA(library);
    if (!module) {
        char path[MAX_PATH];
        const UINT length = GetSystemDirectoryA(path, MAX_PATH);
        if (!length || length + 1 + strlen(library) >= MAX_PATH) return nullptr;
        module = LoadLibraryA((std::string(path) + "\\" + library).c_str());
    }
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

bool IsPlainDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// One level of the data directory. A level created here is opened to every
// user (the dashboard and the engine run under different logons); an existing
// one must be a real folder, not a link to somewhere else.
bool CreateLevel(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr)) {
        GrantEveryoneFileAccess(path.c_str());
        return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    if (IsPlainDirectory(path)) return true;
    SetLastError(ERROR_BAD_PATHNAME);
    return false;
}

enum class DataLayout { kProgramFolder, kCommonAppData, kNone };

DataLayout LayoutOfThisSystem() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExA(&version)) return DataLayout::kNone;
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return DataLayout::kProgramFolder;
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) return DataLayout::kNone;
    if (version.dwMajorVersion < 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion == 0))
        return DataLayout::kProgramFolder;
    return version.dwMajorVersion == 5 ? DataLayout::kCommonAppData : DataLayout::kNone;
}

bool ProgramDataFolder(std::string* folder) {
    char directory[MAX_PATH];
    DWORD size = sizeof(directory);
    if (ModuleDirectory(directory, &size) != 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    *folder = std::string(directory) + "\\data";
    return CreateLevel(*folder);
}

bool CommonDataFolder(const char* subfolder, std::string* folder) {
    using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
    const auto getFolderPath = SystemFunction<GetFolderPath>("shell32.dll", "SHGetFolderPathA");
    char root[MAX_PATH] = "";
    if (!getFolderPath) return false;
    const HRESULT result = getFolderPath(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, root);
    if (FAILED(result)) {
        SetLastError(HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : ERROR_PATH_NOT_FOUND);
        return false;
    }
    *folder = std::string(root) + "\\VandrelNet";
    if (!CreateLevel(*folder)) return false;
    *folder += "\\";
    *folder += subfolder;
    return CreateLevel(*folder);
}

// The long form of an existing path; empty when it cannot be found.
std::string LongForm(const std::string& path) {
    using GetLongPathName = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
    static const auto getLongPathName = SystemFunction<GetLongPathName>("kernel32.dll", "GetLongPathNameA");
    char text[MAX_PATH];
    if (!getLongPathName) return std::string();
    const DWORD length = getLongPathName(path.c_str(), text, sizeof(text));
    return length && length < sizeof(text) ? text : std::string();
}

std::string ShortForm(const std::string& path) {
    char text[MAX_PATH];
    const DWORD length = GetShortPathNameA(path.c_str(), text, sizeof(text));
    return length && length < sizeof(text) ? text : std::string();
}

// The full path of `file` when it resolves, in its long or short form, to a
// file directly in one of the news folder's forms; else empty.
std::string NewsFilePath(const char* file, const std::vector<std::string>& folders) {
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(file, sizeof(full), full, nullptr);
    if (!length || length >= sizeof(full)) return std::string();
    for (const std::string& form : {std::string(full), LongForm(full), ShortForm(full)})
        for (const std::string& folder : folders)
            if (!form.empty() && !folder.empty() && news::IsFileInFolder(form, folder)) return full;
    return std::string();
}

}  // namespace

int GetAppDataDirectory(char* buffer, DWORD size, const char* subfolder) {
    if (!buffer || size < MAX_PATH || !subfolder) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder;
    switch (LayoutOfThisSystem()) {
    case DataLayout::kProgramFolder:
        if (!ProgramDataFolder(&folder)) return 0;
        break;
    case DataLayout::kCommonAppData:
        if (!CommonDataFolder(subfolder, &folder)) return 0;
        break;
    default:
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    const DWORD length = GetShortPathNameA(folder.c_str(), buffer, size);
    if (length == 0) return 0;
    if (length >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return 1;
}

DWORD CreateNewsFolder(const char* dataDirectory, std::string* folder) {
    const std::string news = std::string(dataDirectory) + "\\News";
    if (!CreateLevel(news)) return GetLastError();
    *folder = news;
    return 0;
}

bool RemoveNewsFiles() {
    char data[MAX_PATH] = "";
    std::string news;
    const bool haveFolder = GetAppDataDirectory(data, sizeof(data), "Agent") && CreateNewsFolder(data, &news) == 0;
    const std::vector<std::string> folders = {news, haveFolder ? LongForm(news) : std::string()};
    bool removed = true;
    for (const char* channel : {"HUB", "KDR", "TWL", "JYN", "DAW"}) {
        const std::string key = std::string("SecurityNews\\") + channel;
        char file[1024] = "";
        if (ReadAgentProtectedString(key.c_str(), "Content_File", file, sizeof(file)) != 0 || !file[0]) continue;
        const std::string path = strlen(file) < MAX_PATH ? NewsFilePath(file, folders) : std::string();
        if (path.empty()) {
            UpdateLog("RemoveNewsFiles: '%.300s' of channel '%s' is not a file in the news folder; not deleted.", file,
                      channel);
            removed = false;
        } else if (!DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
            UpdateLog("RemoveNewsFiles: could not delete '%s'; LastErr: %u", path.c_str(), unsigned(GetLastError()));
            removed = false;
        }
    }
    return removed;
}

}  // namespace vd
