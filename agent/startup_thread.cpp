#include "startup_thread.h"

#include <string>

#include "agent_features.h"
#include "support/process.h"
#include "support/settings.h"
#include "support/worker_thread.h"

namespace vd::agent {

void RunSplashPhase(AgentState& agent) {
    LegacyLibrary legacy;
    legacy.LoadForSplash(agent.programDir);
    if (agent.options.splash) {
        agent.Log("g_bSplashScreen is TRUE, trying to show splash screen");
        ShowSplashScreen(agent, legacy);
    } else {
        agent.Log("g_bSplashScreen is FALSE, skipping splash screen");
    }
    legacy.UninstallAgent();
    SettleIsdusend();
}

void SignalInstallerEvent(AgentState& agent) {
    const char* name = agent.options.eventName.c_str();
    if (!*name) {
        agent.Log("VIS event name is empty, either Agent is not launched by VIS, or there is an error.");
        return;
    }
    agent.log.Format(kAgentLogCategory,
                     "VIS event(%s) needs to be set, Agent has started and WoW screen is just finished.", name);
    Handle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, name));
    if (!event) {
        agent.log.Format(kAgentLogCategory,
                         "VIS Event handle for (%s) could not be opened, GetLastError returned:%d.", name,
                         static_cast<int>(GetLastError()));
        return;
    }
    agent.log.Format(kAgentLogCategory, "SetEvent(%s) for VIS is called.", name);
    SetEvent(event.get());
}

void StartScheduledUpdate(AgentState& agent) {
    DWORD type = 0, value = 0, size = sizeof(value);
    if (ReadSetting(HKEY_LOCAL_MACHINE, kAgentKeyPath, "VDUpdateExe", &type, &value, &size, 0) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return;
    if (value != 0) {
        ProcessOptions options;
        options.creationFlags = NORMAL_PRIORITY_CLASS;
        if (StartProcess(QuotedProgram(std::string(agent.programDir) + "\\VdUpdate.exe") + " /schedule", options) != 0)
            return;  // left for the next logon
    }
    RegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAgentKeyPath, 0, KEY_SET_VALUE, key.receive()) == ERROR_SUCCESS)
        RegDeleteValueA(key.get(), "VDUpdateExe");
}

namespace {

constexpr DWORD kStartupEndMs = 10000;
constexpr DWORD kStartupPollMs = 100;

// A stop that arrives during the start-up skips the wizard and the update
// start; the installer waiting for its event is still told.
void StartupThread(AgentState& agent) {
    ComApartment apartment;
    agent.Log("SplashScreenThreadProc thread launched.");
    RunSplashPhase(agent);
    if (agent.options.wizard && !agent.ShutdownBegun()) {
        agent.Log("Before calling ShowWoWWizard.");
        ShowWoWWizard(agent);
    }
    SignalInstallerEvent(agent);
    if (!agent.ShutdownBegun()) StartScheduledUpdate(agent);
}

}  // namespace

bool StartStartupThread(AgentState& agent) {
    try {
        return agent.startup.Start([&agent] { StartupThread(agent); }) == 0;
    } catch (...) {
        return false;
    }
}

void EndStartupThread(AgentState& agent) {
    if (!agent.startup.started()) return;
    const DWORD started = GetTickCount();
    HANDLE thread = agent.startup.handle();
    // The splash dialog's and the wizard's message loops end at the thread's
    // quit message, posted again until the thread is gone since a queue made
    // later would miss it. Messages the thread sends this one are answered
    // meanwhile.
    while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
        if (GetTickCount() - started >= kStartupEndMs) {
            agent.Log("The start-up thread did not end within its bound; the agent ends without it");
            return;
        }
        PostThreadMessageA(agent.startup.id(), WM_QUIT, 0, 0);
        MsgWaitForMultipleObjects(1, &thread, FALSE, kStartupPollMs, QS_SENDMESSAGE);
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

}  // namespace vd::agent
