// The splash screen is not built yet: the splash phase runs without showing one.
#include "agent_features.h"

namespace vd::agent {

void ShowSplashScreen(AgentState&) {}

}  // namespace vd::agent
