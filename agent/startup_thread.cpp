#include "startup_thread.h"

#include <process.h>

#include <string>

#include "agent_features.h"
#include "support/settings.h"

namespace vd::agent {

void RunSplashPhase(AgentState& agent) {
    LegacyLibrary legacy;
    legacy.LoadForSplash(agent.programDir);
    if (agent.options.splash) {
        agent.Log("g_bSplashScreen is TRUE, trying to show splash screen");
        ShowSplashScreen(agent);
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
        std::string line = std::string(agent.programDir) + "\\VdUpdate.exe /schedule";
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                            &startup, &process))
            return;  // left for the next logon
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    RegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAgentKeyPath, 0, KEY_SET_VALUE, key.receive()) == ERROR_SUCCESS)
        RegDeleteValueA(key.get(), "VDUpdateExe");
}

namespace {

unsigned __stdcall StartupThread(void* parameter) {
    AgentState& agent = *static_cast<AgentState*>(parameter);
    const HRESULT com = CoInitialize(nullptr);
    agent.Log("SplashScreenThreadProc thread launched.");
    RunSplashPhase(agent);
    if (agent.options.wizard) {
        agent.Log("Before calling ShowWoWWizard.");
        ShowWoWWizard(agent);
    }
    SignalInstallerEvent(agent);
    StartScheduledUpdate(agent);
    if (com == S_OK) CoUninitialize();
    return 0;
}

}  // namespace

bool StartStartupThread(AgentState& agent) {
    const uintptr_t thread = _beginthreadex(nullptr, 0, StartupThread, &agent, 0, nullptr);
    if (!thread) return false;
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

}  // namespace vd::agent
