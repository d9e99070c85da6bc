#pragma once
// What the uninstaller tests share: a scratch tree under
// "<Program Files>\VdLegacyTest" (where the test descriptions point), files
// and shortcuts made in it, the pending rename list, and the test modules.
#include <windows.h>

#include <string>
#include <vector>

#include "support/owners.h"

namespace vd::legacy::testing {

std::string SpecialFolder(int csidl);
// Creates the file (and the folders on its way) with some text.
void MakeFile(const std::string& path, const char* text = "old agent");
// A shortcut file pointing at target.
void MakeShortcut(const std::string& path, const std::string& target);
bool Exists(const std::string& path);
// Lines of "<path>.calls" written by the recording test programs.
std::vector<std::string> RecordedCalls(const std::string& path);
// The paths listed for deletion at the next start (the NT family's list).
std::vector<std::string> PendingDeletions();

class LegacyScratch {
public:
    LegacyScratch();
    ~LegacyScratch();
    LegacyScratch(const LegacyScratch&) = delete;
    LegacyScratch& operator=(const LegacyScratch&) = delete;

    const std::string& root() const { return root_; }
    std::string Path(const char* relative) const { return root_ + "\\" + relative; }

private:
    std::string root_;
};

}  // namespace vd::legacy::testing
