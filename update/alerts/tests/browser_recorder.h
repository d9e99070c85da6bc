#pragma once
// The prefix's web browser replaced, for a test's lifetime, by a copy of
// VdRecorder.exe: the "open" commands of http and https start the recorder,
// which writes each address it was given to a calls file. A link click is
// then seen without starting the host's browser.
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/testing/adf_files.h"
#include "support/testing/testkit.h"

namespace vd::testing {

class BrowserRecorder {
public:
    BrowserRecorder() : folder_("vd-browser-recorder") {
        program_ = folder_.path() + "\\VdRecorder.exe";
        ready_ = CopyFileA((BinDir() + "\\VdRecorder.exe").c_str(), program_.c_str(), FALSE) != 0;
        for (const char* scheme : {"http", "https"}) {
            const std::string key = std::string(scheme) + "\\shell\\open\\command";
            saved_.push_back(Read(key));
            const std::string command = "\"" + program_ + "\" \"%1\"";
            ready_ = ready_ && RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, command.c_str(),
                                            DWORD(command.size())) == ERROR_SUCCESS;
        }
    }
    ~BrowserRecorder() {
        const char* schemes[] = {"http", "https"};
        for (size_t i = 0; i < saved_.size(); ++i) {
            const std::string key = std::string(schemes[i]) + "\\shell\\open\\command";
            RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, saved_[i].c_str(), DWORD(saved_[i].size()));
        }
    }
    BrowserRecorder(const BrowserRecorder&) = delete;
    BrowserRecorder& operator=(const BrowserRecorder&) = delete;

    bool ready() const { return ready_; }

    // The command lines the recorder was started with, oldest first.
    std::vector<std::string> Calls() const {
        std::ifstream file(program_ + ".calls");
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    bool WaitForCall(const std::string& address, DWORD timeoutMs) const {
        return WaitFor([&] {
            for (const std::string& line : Calls())
                if (line.find(address) != std::string::npos) return true;
            return false;
        }, timeoutMs);
    }

private:
    static std::string Read(const std::string& key) {
        char value[1024] = "";
        LONG size = sizeof(value);
        return RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) == ERROR_SUCCESS ? value : "";
    }

    adf::testing::ScratchFolder folder_;
    std::string program_;
    std::vector<std::string> saved_;
    bool ready_ = false;
};

}  // namespace vd::testing
