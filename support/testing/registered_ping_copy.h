#pragma once
// A copy of Vdaping.dll in a scratch folder, registered with regsvr32 for the
// test's lifetime: the component lines it reports then depend only on that
// folder, not on what else the build folder holds or the prefix registered.
#include <windows.h>

#include <string>

#include "support/testing/adf_files.h"
#include "support/testing/testkit.h"

namespace vd::testing {

class RegisteredPingCopy {
public:
    explicit RegisteredPingCopy(const char* folderName) : folder_(folderName) {
        path_ = folder_.path() + "\\Vdaping.dll";
        registered_ = CopyFileA((BinDir() + "\\Vdaping.dll").c_str(), path_.c_str(), FALSE) && Regsvr32("/s");
    }
    ~RegisteredPingCopy() {
        if (registered_) Regsvr32("/s /u");
    }
    RegisteredPingCopy(const RegisteredPingCopy&) = delete;
    RegisteredPingCopy& operator=(const RegisteredPingCopy&) = delete;

    bool registered() const { return registered_; }
    const std::string& path() const { return path_; }
    const adf::testing::ScratchFolder& folder() const { return folder_; }

private:
    bool Regsvr32(const char* flags) const {
        DWORD exitCode = 1;
        return RunProcess("regsvr32 " + std::string(flags) + " \"" + path_ + "\"", 30000, &exitCode) && exitCode == 0;
    }

    adf::testing::ScratchFolder folder_;
    std::string path_;
    bool registered_ = false;
};

}  // namespace vd::testing
