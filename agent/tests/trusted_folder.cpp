#include "trusted_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "support/owners.h"
#include "support/testing/testkit.h"

namespace vd::agent::testing {

TrustedFolder::TrustedFolder(const char* name) {
    char programFiles[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles);
    maker_ = std::string(programFiles) + "\\VandrelNet";
    makerCreated_ = CreateDirectoryA(maker_.c_str(), nullptr) != FALSE;
    dir_ = maker_ + "\\" + name;
    vd::testing::RemoveTree(dir_);
    CreateDirectoryA(dir_.c_str(), nullptr);
}

TrustedFolder::~TrustedFolder() {
    vd::testing::RemoveTree(dir_);
    if (makerCreated_) RemoveDirectoryA(maker_.c_str());  // only when empty: an installed suite stays
}

std::string TrustedFolder::ShortFile(const std::string& name) const {
    char shortPath[MAX_PATH];
    const DWORD n = GetShortPathNameA(File(name).c_str(), shortPath, sizeof(shortPath));
    return n && n < sizeof(shortPath) ? std::string(shortPath) : File(name);
}

std::string TrustedFolder::CopyFromBuild(const char* module, const char* as) const {
    const std::string target = File(as ? as : module);
    CopyFileA((vd::testing::BinDir() + "\\" + module).c_str(), target.c_str(), FALSE);
    return target;
}

std::vector<std::string> TrustedFolder::Calls(const std::string& name) const {
    std::vector<std::string> lines;
    Handle file(CreateFileA((File(name) + ".calls").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return lines;
    char buffer[8192];
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr)) return lines;
    const std::string text(buffer, read);
    size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace vd::agent::testing
