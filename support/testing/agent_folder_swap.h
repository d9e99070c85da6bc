#pragma once
// Tests of the update engine point the agent's class at a scratch folder:
// the engine finds the suite's and the applications' definition files
// beside the agent's server file.
#include <windows.h>

#include <string>

#include "interfaces/suite_classes.h"
#include "support/settings.h"

namespace vd::testing {

// The agent's class points at a scratch folder holding the suite's and one
// application's definition files, and back at its own server afterwards.
class AgentFolderSwap {
public:
    explicit AgentFolderSwap(const std::string& folder) {
        had_ = ReadSetting(HKEY_CLASSES_ROOT, Key().c_str(), nullptr, &type_, original_, &size_, 0) == ERROR_SUCCESS;
        const std::string server = folder + "\\VdAgent.exe";
        WriteSetting(HKEY_CLASSES_ROOT, Key().c_str(), nullptr, REG_SZ, server.c_str(), DWORD(server.size() + 1), 0);
    }
    ~AgentFolderSwap() {
        if (had_)
            WriteSetting(HKEY_CLASSES_ROOT, Key().c_str(), nullptr, type_, original_, size_, 0);
        else
            RegDeleteKeyA(HKEY_CLASSES_ROOT, Key().c_str());
    }

private:
    static std::string Key() { return std::string("CLSID\\") + kAgentClassText + "\\LocalServer32"; }
    bool had_ = false;
    DWORD type_ = REG_SZ;
    char original_[MAX_PATH] = "";
    DWORD size_ = sizeof(original_);
};

}  // namespace vd::testing
