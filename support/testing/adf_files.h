#pragma once
// ADF fixtures written to a scratch folder and parsed by the real XML class.
#include <windows.h>

#include <string>

#include "adf/adf.h"
#include "support/testing/testkit.h"

namespace vd::adf::testing {

// A scratch folder under %TEMP%, emptied on creation and removed afterwards.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* name) {
        char temp[MAX_PATH];
        GetTempPathA(sizeof(temp), temp);
        path_ = std::string(temp) + name;
        vd::testing::RemoveTree(path_);
        CreateDirectoryA(path_.c_str(), nullptr);
        CreateDirectoryA((path_ + "\\App").c_str(), nullptr);
    }
    ~ScratchFolder() { vd::testing::RemoveTree(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

    // Writes `text` to path()\relative and returns the full path.
    std::string Write(const std::string& relative, const std::string& text) const {
        const std::string file = path_ + "\\" + relative;
        Handle h(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        if (h) WriteFile(h.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return file;
    }

private:
    std::string path_;
};

}  // namespace vd::adf::testing
