#include "outside/common/testing/stand_in_copy.h"

#include <tlhelp32.h>

#include <fstream>

#include "support/owners.h"
#include "support/testing/testkit.h"

namespace vd::testing {

bool RegisterProxyModule(const char* name) {
    DWORD code = 1;
    return RunProcess("regsvr32 /s \"" + BinDir() + "\\" + name + "\"", 30000, &code) && code == 0;
}

StandInCopy::StandInCopy(const char* program, const char* folderName) : program_(program) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    folder_ = std::string(temp) + folderName;
    WaitUntilEnded(10000);  // a copy of an earlier test may still be ending
    RemoveTree(folder_);
    CreateDirectoryA(folder_.c_str(), nullptr);
    if (!RegisterProxyModule("VdAgntps.dll") || !RegisterProxyModule("VdOutps.dll"))
        problem_ = "regsvr32 of the proxy modules failed";
    else if (!CopyFileA((BinDir() + "\\" + program_).c_str(), FilePath(program).c_str(), FALSE))
        problem_ = "copy failed: " + std::to_string(GetLastError());
    else if (!Run("/RegServer"))
        problem_ = "/RegServer failed";
    registered_ = problem_.empty();
}

StandInCopy::~StandInCopy() {
    WaitUntilEnded(10000);
    if (registered_) Run("/UnregServer");
    RemoveTree(folder_);
}

bool StandInCopy::Run(const std::string& arguments) const {
    DWORD code = 1;
    return RunProcess("\"" + FilePath(program_.c_str()) + "\" " + arguments, 30000, &code) && code == 0;
}

std::vector<std::string> StandInCopy::Lines(const char* name) const {
    std::ifstream file(FilePath(name));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool StandInCopy::Running() const {
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry))
        if (lstrcmpiA(entry.szExeFile, program_.c_str()) == 0) return true;
    return false;
}

bool StandInCopy::WaitUntilEnded(DWORD timeoutMs) const {
    return WaitFor([this] { return !Running(); }, timeoutMs, 50);
}

void CloseWindowsOfClass(const char* className) {
    for (HWND window = FindWindowExA(nullptr, nullptr, className, nullptr); window;
         window = FindWindowExA(nullptr, window, className, nullptr))
        PostMessageA(window, WM_CLOSE, 0, 0);
}

}  // namespace vd::testing
