#pragma once
// A test copy of the installed suite for whole-program runs of VdAgent.exe:
// the files of out/<arch> in a scratch folder, recording stand-ins for the
// programs the agent starts (VdDash.exe, VdUpdate.exe) and for the legacy
// library (vdback.dll), and placeholders (files and class registrations
// in the test prefix only) for required components not built yet.
#include <windows.h>

#include <string>
#include <vector>

#include "support/owners.h"

namespace vd::agent::testing {

class AgentSuiteCopy {
public:
    AgentSuiteCopy();
    // The copy in `dir` (created, and removed again with everything in it).
    explicit AgentSuiteCopy(std::string dir);
    ~AgentSuiteCopy();
    AgentSuiteCopy(const AgentSuiteCopy&) = delete;
    AgentSuiteCopy& operator=(const AgentSuiteCopy&) = delete;

    const std::string& dir() const { return dir_; }
    // The folder as the agent names it (short form).
    std::string shortDir() const;
    std::string File(const char* name) const { return dir_ + "\\" + name; }
    // Command lines the stand-in `program` (e.g. "VdDash.exe") was started with.
    std::vector<std::string> Calls(const char* program) const;

    // Starts VdAgent.exe from the copy with `arguments`.
    Handle StartAgent(const std::string& arguments) const;

private:
    std::string dir_;
    std::vector<std::string> placeholderClasses_;
};

// The proxy/stub module of the agent's interfaces, as the suite's installer
// registers it: calls from other processes need it.
bool RegisterAgentProxies();

// The agent's built-in splash dialog while it shows, else null.
HWND SplashOf(HANDLE agent);

// A visible message box ("#32770") of process `pid`, waiting up to timeoutMs.
HWND WaitForMessageBox(DWORD pid, DWORD timeoutMs);
int CountMessageBoxes(DWORD pid);
// The box's message text (its static controls' texts joined).
std::string MessageBoxText(HWND box);
// Clicks the box's button `id` (IDYES, IDNO, IDOK).
void AnswerMessageBox(HWND box, int id);

// Exit code of a process that ends within timeoutMs; STILL_ACTIVE otherwise.
DWORD WaitForExit(HANDLE process, DWORD timeoutMs);

// Ends a running agent the way the suite does (IAppControl::Shutdown through
// the running object), killing it only when that fails. A killed agent's
// class registration outlives it in Wine's COM service, which then hands the
// dead registration to every later client of the class in the prefix.
void StopAgent(HANDLE agent);

}  // namespace vd::agent::testing
