// The welcome wizard is not built yet: the start-up goes straight on.
#include "agent_features.h"

namespace vd::agent {

void ShowWoWWizard(AgentState&) {}

}  // namespace vd::agent
