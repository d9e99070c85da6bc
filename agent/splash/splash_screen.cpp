// The splash screen of the agent's start: the program the customization names
// in "SplashPath", or the built-in splash.
#include "agent_features.h"
#include "customization/customization.h"
#include "launch_probe.h"
#include "splash_dialog.h"

namespace vd::agent {

namespace {

void ShowConfiguredSplash(AgentState& agent, const LegacyLibrary& legacy) {
    char line[MAX_PATH] = "";
    ReadCustomString("SplashPath", line, sizeof(line), "");
    if (!line[0]) {
        splash::ShowBuiltInSplash(agent, legacy);
        return;
    }
    if (!splash::RunLaunchLine(line))
        agent.log.Format(kAgentLogCategory,
                         "Splash program refused or not started (a trusted program, or a DLL and its export, "
                         "is needed): %s", line);
}

}  // namespace

void ShowSplashScreen(AgentState& agent, const LegacyLibrary& legacy) {
    try {
        ShowConfiguredSplash(agent, legacy);
    } catch (...) {
        agent.Log("Splash screen ended by an unexpected error");  // the start-up goes on without it
    }
}

}  // namespace vd::agent
