#pragma once
// A stand-in program (vghtml.exe, vdupdmgr.exe) copied into a scratch
// folder and registered as its class's local server for a test's lifetime,
// so its call log and files land in that folder. The proxy/stub modules the
// calls need are registered too. At the end the copy is waited for (it ends
// by itself once its objects and windows are gone) and unregistered.
#include <windows.h>

#include <string>
#include <vector>

namespace vd::testing {

class StandInCopy {
public:
    StandInCopy(const char* program, const char* folderName);
    ~StandInCopy();
    StandInCopy(const StandInCopy&) = delete;
    StandInCopy& operator=(const StandInCopy&) = delete;

    bool registered() const { return registered_; }
    // Why the copy is not registered.
    const std::string& problem() const { return problem_; }
    const std::string& folder() const { return folder_; }
    std::string FilePath(const char* name) const { return folder_ + "\\" + name; }

    // The lines of a file in the folder (the call log), oldest first.
    std::vector<std::string> Lines(const char* name) const;
    // Whether a process of this program's name runs.
    bool Running() const;
    // Polls until no process of this program's name runs.
    bool WaitUntilEnded(DWORD timeoutMs) const;

private:
    bool Run(const std::string& arguments) const;

    std::string program_;
    std::string folder_;
    bool registered_ = false;
    std::string problem_;
};

// Closes (WM_CLOSE) every top-level window of the class, as a user would.
void CloseWindowsOfClass(const char* className);

// Registers a proxy/stub module of the build's folder with regsvr32.
bool RegisterProxyModule(const char* name);

}  // namespace vd::testing
