#pragma once
// Deleting files and folders of the previous agent, and scheduling what is
// in use for deletion at the next start of Windows: through the pending
// rename list on the NT family, through WinInit.Ini on Windows 9x.
#include <windows.h>

#include <functional>
#include <string>

namespace vd::legacy {

struct RemovalResult {
    bool ok = true;          // every scheduling that was needed succeeded
    bool scheduled = false;  // something is left for the next start
    bool kept = false;       // something was kept on purpose
    void Add(const RemovalResult& other);
};

// Answers true for a file that must stay.
using KeepRule = std::function<bool(const std::string& path)>;

class FileRemover {
public:
    explicit FileRemover(bool ntFamily) : ntFamily_(ntFamily) {}

    // Every file matching `pattern` (wildcards allowed in its last part).
    // Folders whose name begins with '.' are passed over, and every folder
    // when not recursive; a folder that is a reparse point (junction, mount
    // point, link) is removed itself, never entered.
    RemovalResult DeleteMatching(const std::string& pattern, bool recursive, const KeepRule& keep = nullptr) const;
    // The files in `folder` (and its subfolders when recursive), then the
    // folder itself when nothing was kept. A folder that cannot go now
    // because access is denied, or (NT family) because contents are left
    // for the next start, is scheduled after them.
    RemovalResult RemoveFolder(const std::string& folder, bool recursive, const KeepRule& keep = nullptr) const;
    bool ScheduleDeleteAtReboot(const std::string& path) const;

private:
    RemovalResult RemoveFile(const std::string& path) const;
    bool ScheduleInWinInit(const std::string& path) const;

    bool ntFamily_;
};

}  // namespace vd::legacy
