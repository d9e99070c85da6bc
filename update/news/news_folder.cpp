#include "update/news/news_folder.h"

#include <cstring>
#include <vector>

#include "support/data_folders.h"
#include "support/owners.h"
#include "support/settings.h"
#include "support/trusted_paths.h"
#include "update/news/news_entry.h"
#include "update/update_log.h"

namespace vd {

namespace {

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
    for (const std::string& form : {std::string(full), LongPathName(full), ShortForm(full)})
        for (const std::string& folder : folders)
            if (!form.empty() && !folder.empty() && news::IsFileInFolder(form, folder)) return full;
    return std::string();
}

}  // namespace

int GetAppDataDirectory(char* buffer, DWORD size) {
    if (!buffer || size < MAX_PATH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<std::string> levels;
    if (!DataFolderLevels(&levels)) return 0;
    const DWORD length = GetShortPathNameA(levels.back().c_str(), buffer, size);
    if (length == 0) return 0;
    if (length >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return 1;
}

bool RemoveNewsFiles() {
    std::string why;
    CheckedFolder news;
    const DWORD status = news.OpenNews(&why);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return true;  // nothing was ever fetched
    if (status != ERROR_SUCCESS) {
        UpdateLog("RemoveNewsFiles: the folder '%.300s' is refused (a link, or not owned by Administrators); "
                  "nothing deleted; LastErr: %u", why.c_str(), unsigned(status));
        return false;
    }
    const std::vector<std::string> folders = {news.path(), ShortForm(news.path())};
    bool removed = true;
    for (const char* channel : news::kChannels) {
        const std::string key = std::string("SecurityNews\\") + channel;
        char file[1024] = "";
        if (ReadAgentProtectedString(key.c_str(), "Content_File", file, sizeof(file)) != 0 || !file[0]) continue;
        const std::string path = strlen(file) < MAX_PATH ? NewsFilePath(file, folders) : std::string();
        if (path.empty()) {
            UpdateLog("RemoveNewsFiles: '%.300s' of channel '%s' is not a file in the news folder; not deleted.", file,
                      channel);
            removed = false;
            continue;
        }
        const DWORD error = RemoveFileInFolder(news, path.substr(path.find_last_of('\\') + 1));
        if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) {
            UpdateLog("RemoveNewsFiles: could not delete '%s'; LastErr: %u", path.c_str(), unsigned(error));
            removed = false;
        }
    }
    return removed;
}

}  // namespace vd
