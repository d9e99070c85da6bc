/*
 * Provides startup helpers. One forwards a command by WM_COPYDATA to a dashboard window that is
 * already running. One checks that the files of required and registered components exist on disk.
 * One reads the dashboard page's window settings from Config.ini, taken out of the page package
 * into a temporary file.
 */
#include "dashboard/startup.h"

#include <string.h>

#include "dashboard/html_host.h"
#include "interfaces/suite_classes.h"
#include "support/owners.h"
#include "support/resource_module.h"
#include "support/result_log.h"

namespace vd::dash {

namespace {

constexpr DWORD kForwardWindowWaitMs = 5000;  // a first dashboard creates its window within moments
constexpr DWORD kForwardSendTimeoutMs = 5000;  // a hung first dashboard must not hang this one
constexpr DWORD kForwardPollMs = 100;

constexpr char kUpdateManagerClass[] = "{C3A036FA-DA7D-45e2-AE16-6CADAAE5D75E}";
constexpr char kSecurityIndexHelperClass[] = "{4C29D864-C55A-46DD-865C-17A1B7CC1A1A}";

// A nonzero answer from the receiving window is required; a timeout, a hung window or a zero reply
// all count as failure.
bool SendCommand(HWND window, const DashboardCommand& command) {
    DashboardCommand copy = command;
    COPYDATASTRUCT data = {0, sizeof(copy), &copy};
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                               SMTO_ABORTIFHUNG | SMTO_BLOCK, kForwardSendTimeoutMs, &answer) &&
           answer;
}

bool IsPlainFile(const std::string& path) {
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA(path.c_str(), &found));
    // A directory at the path is not accepted.
    return search && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The server file of a registered class: quotes and arguments of a local
// server line dropped, environment references expanded. False when the
// class is not registered.
bool ServerFile(const char* clsid, std::string* file) {
    char value[520] = "";
    if (!ServerPathOfClass(clsid, value, sizeof(value)) || !value[0]) return false;
    char expanded[520] = "";
    // n counts the terminator and exceeds the buffer when expansion does not fit, in which case
    // the unexpanded value is used.
    const DWORD n = ExpandEnvironmentStringsA(value, expanded, sizeof(expanded));
    std::string path = n && n <= sizeof(expanded) ? expanded : value;
    // For example "\"C:\\A\\s.exe\" /x" becomes C:\A\s.exe, and unquoted "C:\A\s.exe -Embedding"
    // is cut after the lower-case ".exe" followed by a space.
    if (!path.empty() && path[0] == '"') {
        const size_t close = path.find('"', 1);
        path = path.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        const size_t exe = path.find(".exe ");
        if (exe != std::string::npos) path.resize(exe + 4);
    }
    *file = path;
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A registered class whose server file is missing fails; an unregistered
// one passes unless it is required.
bool ClassServerPresent(const char* clsid, bool required, std::string* server) {
    if (!ServerFile(clsid, server)) return !required;
    return IsPlainFile(*server);
}

// A temporary file that only this start uses; removed with its owner.
class TempFile {
public:
    TempFile() {
        char folder[MAX_PATH] = "";
        const DWORD n = GetTempPathA(sizeof(folder), folder);
        if (!n || n >= sizeof(folder)) return;
        char name[MAX_PATH] = "";
        // GetTempFileNameA with 0 creates the file itself, so the destructor always has a file to
        // remove; an empty path means no file was made.
        if (GetTempFileNameA(folder, "vdc", 0, name)) path_ = name;
    }
    ~TempFile() {
        if (path_.empty()) return;
        // Clearing attributes first lets DeleteFileA remove a file made read-only.
        SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

bool ForwardToRunningDashboard(const DashboardCommand& command) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowA(kDashboardInstanceName, kDashboardInstanceName);
        if (window && SendCommand(window, command)) return true;
        // Unsigned subtraction keeps the elapsed time right across a tick-count wraparound.
        if (GetTickCount() - start >= kForwardWindowWaitMs) return false;
        Sleep(kForwardPollMs);
    }
}

bool CheckComponents(const std::string& programDir, bool hideDash) {
    std::string host;
    if (!ClassServerPresent(kHtmlHostClassText, true, &host)) return false;
    // The page package is needed only when the dashboard will be shown.
    if (!hideDash && !IsPlainFile(programDir + "\\" + kPagePackage)) return false;
    if (!IsPlainFile(programDir + "\\VduiLib.dll")) return false;
    std::string manager;
    if (!ClassServerPresent(kUpdateManagerClass, false, &manager)) return false;
    // An unregistered update manager leaves manager empty and skips this check; a registered one
    // needs VdUpdUI.exe in its folder.
    if (!manager.empty() && !IsPlainFile(FolderOf(manager) + "\\VdUpdUI.exe")) return false;
    if (!IsPlainFile(programDir + "\\VdScIndx.dll")) return false;
    std::string helper;
    if (!ClassServerPresent(kSecurityIndexHelperClass, false, &helper)) return false;
    // dunzip32.dll must sit beside the HTML host's server file.
    return IsPlainFile(FolderOf(host) + "\\dunzip32.dll");
}

bool ReadPageConfig(const std::string& programDir, PageWindowInfo* info) {
    const std::string package = programDir + "\\" + kPagePackage;
    if (!IsPlainFile(package)) return false;
    TempFile config;
    if (config.path().empty()) return false;
    const HRESULT extracted = ExtractPackageEntry(package, kPageConfig, config.path());
    // Only S_OK counts; S_FALSE is treated as failure too.
    if (extracted != S_OK) {
        // The dashboard keeps no log of its own: the line goes where the agent logs.
        ResultLog log;
        if (log.Init(kAgentLogCategory))
            log.Format(kAgentLogCategory, "Dashboard: %s could not be taken out of %s; error 0x%08lX", kPageConfig,
                       kPagePackage, static_cast<unsigned long>(extracted));
        return false;
    }
    char line[520] = "";
    // The [HtmlInfo] key named after the page; a missing key leaves line empty for ParsePageLine
    // to judge.
    GetPrivateProfileStringA("HtmlInfo", kDashboardPage, "", line, sizeof(line), config.path().c_str());
    return ParsePageLine(line, info);
}

}  // namespace vd::dash
