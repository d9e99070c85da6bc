#include "agent_suite.h"

#include <shlwapi.h>
#include <stdio.h>

#include "support/keyed_object.h"
#include "support/resource_module.h"
#include "support/testing/testkit.h"
#include "vdagent.h"
#include "interfaces/splash_screen.h"
#include "interfaces/suite_classes.h"

namespace vd::agent::testing {

namespace {

// Each of these names gets a copy of VdRecorder.exe, so Calls can later read back the command
// lines the agent used to start it.
const char* const kStandIns[] = {"VdDash.exe", "VdUpdate.exe"};
// Written as placeholders; WritePlaceholder opens with CREATE_NEW, so a real file already copied
// from the suite keeps its contents.
const char* const kRequiredFiles[] = {"VdAgntps.dll", "Vdaping.dll", "VduiLib.dll"};
// These class ids get a placeholder InprocServer32 entry only when ServerPathOfClass finds no
// server for them.
const char* const kRequiredClasses[] = {
    "{CDECC4C3-7377-11d3-9A6C-00C04FF40D52}",
    "{4C29D864-C55A-46DD-865C-17A1B7CC1A1A}",
    "{9ECF572B-8638-4FEB-BBAC-D6A9631B4D98}",
};
// One file serves every placeholder class registration.
const char kPlaceholderServer[] = "placeholder-server.dll";

// Copies the files matching `pattern`, overwriting existing ones and skipping subfolders; a
// missing source folder or no match copies nothing.
void CopyFolderFiles(const std::string& from, const std::string& to, const char* pattern) {
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA((from + "\\" + pattern).c_str(), &found));
    if (!search) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        CopyFileA((from + "\\" + found.cFileName).c_str(), (to + "\\" + found.cFileName).c_str(), FALSE);
    } while (FindNextFileA(search.get(), &found));
}

// Writes the fixed 11-byte text "placeholder"; CREATE_NEW fails on an existing file, which then
// stays as it was.
void WritePlaceholder(const std::string& path) {
    Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    DWORD written = 0;
    if (file) WriteFile(file.get(), "placeholder", 11, &written, nullptr);
}

// Shared between MessageBoxes and CollectBox: the process to match and the boxes found so far.
struct FindBoxes {
    DWORD pid;
    std::vector<HWND> boxes;
};

// Keeps each visible top-level window of the process whose class is the dialog class "#32770";
// returning TRUE lets the enumeration go on, so every box is collected.
BOOL CALLBACK CollectBox(HWND window, LPARAM context) {
    auto* find = reinterpret_cast<FindBoxes*>(context);
    char className[16] = "";
    GetClassNameA(window, className, sizeof(className));
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == find->pid && strcmp(className, "#32770") == 0 && IsWindowVisible(window))
        find->boxes.push_back(window);
    return TRUE;
}

// Boxes come back in EnumWindows order, and WaitForMessageBox takes the first.
std::vector<HWND> MessageBoxes(DWORD pid) {
    FindBoxes find{pid, {}};
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&find));
    return find.boxes;
}

// Appends the text of each non-empty Static child to the string passed in context, in enumeration
// order and with no separator.
BOOL CALLBACK CollectStaticText(HWND window, LPARAM context) {
    char className[16] = "";
    GetClassNameA(window, className, sizeof(className));
    if (_stricmp(className, "Static") != 0) return TRUE;
    char text[2048] = "";
    GetWindowTextA(window, text, sizeof(text));
    auto* joined = reinterpret_cast<std::string*>(context);
    if (text[0]) *joined += text;
    return TRUE;
}

// GetTempPathA returns a path ending in a backslash, so the folder name is appended directly.
std::string DefaultCopyFolder() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    return std::string(temp) + "vd-agent-suite";
}

struct FindSplash {
    DWORD pid;
    HWND found;
};

// A splash is a visible window of the process that has a VD_SPLASH_TITLE child; returning FALSE
// stops EnumWindows at the first match.
BOOL CALLBACK MatchSplash(HWND window, LPARAM context) {
    auto* find = reinterpret_cast<FindSplash*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != find->pid || !IsWindowVisible(window) || !GetDlgItem(window, VD_SPLASH_TITLE)) return TRUE;
    find->found = window;
    return FALSE;
}

}  // namespace

// Runs regsvr32 silently on the built proxy module and waits up to 30 seconds; true only when it
// ran and exited with 0.
bool RegisterAgentProxies() {
    DWORD code = 1;
    return vd::testing::RunProcess("regsvr32 /s " + vd::testing::BinDir() + "\\VdAgntps.dll", 30000, &code) &&
           code == 0;
}

HWND SplashOf(HANDLE agent) {
    FindSplash find{GetProcessId(agent), nullptr};
    EnumWindows(MatchSplash, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

AgentSuiteCopy::AgentSuiteCopy() : AgentSuiteCopy(DefaultCopyFolder()) {}

// Removing the tree first keeps leftovers of an earlier run, such as .calls files, out of this
// one.
AgentSuiteCopy::AgentSuiteCopy(std::string dir) : dir_(std::move(dir)) {
    vd::testing::RemoveTree(dir_);
    CreateDirectoryA(dir_.c_str(), nullptr);
    CreateDirectoryA((dir_ + "\\App").c_str(), nullptr);
    const std::string suite = vd::testing::SuiteDir();
    CopyFolderFiles(suite, dir_, "*");
    CopyFolderFiles(suite + "\\App", dir_ + "\\App", "*.adf");
    const std::string recorder = vd::testing::BinDir() + "\\VdRecorder.exe";
    // Copied after the suite files so the recorder replaces any real program of that name.
    for (const char* program : kStandIns) CopyFileA(recorder.c_str(), File(program).c_str(), FALSE);
    // The legacy library's uninstaller must not act on the test prefix: its stand-in records the call.
    CopyFileA((vd::testing::BinDir() + "\\VdBackStandIn.dll").c_str(), File("vdback.dll").c_str(), FALSE);
    for (const char* name : kRequiredFiles) WritePlaceholder(File(name));  // kept when the real one was copied
    WritePlaceholder(File(kPlaceholderServer));
    for (const char* clsid : kRequiredClasses) {
        char server[MAX_PATH];
        // A class that already has a server is left alone and not recorded, so the destructor
        // deletes only keys this copy created.
        if (ServerPathOfClass(clsid, server, sizeof(server))) continue;
        const std::string key = std::string("CLSID\\") + clsid + "\\InprocServer32";
        const std::string value = File(kPlaceholderServer);
        // RegSetValueA creates the key path as needed and sets its default value to the
        // placeholder's path.
        RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), static_cast<DWORD>(value.size()));
        placeholderClasses_.push_back(clsid);
    }
}

AgentSuiteCopy::~AgentSuiteCopy() {
    for (const std::string& clsid : placeholderClasses_)
        SHDeleteKeyA(HKEY_CLASSES_ROOT, ("CLSID\\" + clsid).c_str());
    vd::testing::RemoveTree(dir_);
}

// Falls back to the long path when GetShortPathNameA fails (returns 0) or needs a buffer of
// MAX_PATH or more.
std::string AgentSuiteCopy::shortDir() const {
    char shortPath[MAX_PATH];
    const DWORD n = GetShortPathNameA(dir_.c_str(), shortPath, sizeof(shortPath));
    return n && n < sizeof(shortPath) ? std::string(shortPath) : dir_;
}

// Splits "<program>.calls" on CRLF; a missing file gives no lines, and text after the last CRLF is
// not returned.
std::vector<std::string> AgentSuiteCopy::Calls(const char* program) const {
    std::vector<std::string> lines;
    Handle file(CreateFileA((File(program) + ".calls").c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return lines;
    char buffer[8192];
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, sizeof(buffer) - 1, &read, nullptr)) return lines;
    std::string text(buffer, read);
    size_t start = 0, end;
    // Example: "a\r\nb\r\n" gives "a", then "b"; start moves past the two separator bytes each
    // time.
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The copy folder is the agent's working directory; `arguments` follows the quoted program path
// after one space.
Handle AgentSuiteCopy::StartAgent(const std::string& arguments) const {
    return vd::testing::StartProcess("\"" + File("VdAgent.exe") + "\" " + arguments, dir_.c_str());
}

// Polls until the process shows a visible dialog-class window; returns null if none appears within
// timeoutMs.
HWND WaitForMessageBox(DWORD pid, DWORD timeoutMs) {
    HWND box = nullptr;
    vd::testing::WaitFor([&] {
        std::vector<HWND> boxes = MessageBoxes(pid);
        box = boxes.empty() ? nullptr : boxes[0];
        return box != nullptr;
    }, timeoutMs);
    return box;
}

int CountMessageBoxes(DWORD pid) { return static_cast<int>(MessageBoxes(pid).size()); }

std::string MessageBoxText(HWND box) {
    std::string text;
    EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&text));
    return text;
}

// Posting returns at once; the box acts on the BN_CLICKED command for `id` when its own thread
// handles the message.
void AnswerMessageBox(HWND box, int id) { PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// A wait that times out or fails returns STILL_ACTIVE, the same value a running process reports.
DWORD WaitForExit(HANDLE process, DWORD timeoutMs) {
    if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process, &code);
    return code;
}

void StopAgent(HANDLE agent) {
    constexpr DWORD kStopMs = 15000;
    // Does nothing for a null handle or an agent that has already ended.
    if (!agent || WaitForSingleObject(agent, 0) != WAIT_TIMEOUT) return;
    {
        ComApartment com;
        ComPtr<IAppControl> control;
        DWORD pid = 0;
        // When no running object is registered under the agent's class id, no shutdown is asked
        // for and the wait below runs out.
        if (SUCCEEDED(GetRunningKeyedObject(kAgentClassId, IID_IAppControl, control.receiveVoid())))
            control->Shutdown(&pid);
    }
    // After 15 seconds with no exit, the process is killed with code 99, and its end is awaited
    // for up to the same time.
    if (WaitForExit(agent, kStopMs) == STILL_ACTIVE) {
        TerminateProcess(agent, 99);
        WaitForSingleObject(agent, kStopMs);
    }
}

}  // namespace vd::agent::testing
