#pragma once
// Building the tray menu model from the suite's main definition and the
// applications' definitions (at start-up and on every rebuild).
#include <vector>

#include "adf/adf.h"
#include "agent_state.h"
#include "adf/menu_model.h"

namespace vd::agent {

// The main definition: the customization "AdfPath" when it names a file
// inside the program folder on a fixed local drive, else (logged)
// "<programDir>\vdbastn.adf", the default.
std::string MainDefinitionPath(AgentState& agent);

// Merges the main definition, relabels the antivirus entry by edition, then
// merges `applications` in order, into `model`. True when the model's top
// level has at least one item. COM must be initialized.
bool BuildMenuModel(AgentState& agent, const std::vector<adf::Definition>& applications,
                    adf::MenuModel* model);

// The whole build used at initialization and by every rebuild: discovers the
// application definitions, replaces the agent's icon-state entries (under its
// list lock) and builds `model`. The definitions are released on return.
bool BuildAgentMenu(AgentState& agent, adf::MenuModel* model);

// With bit 0 of the antivirus "ProductType" set, the top-level item labelled
// message 1040 takes the antivirus's "AppName" (or message 1041).
void RelabelByEdition(const AgentState& agent, adf::MenuModel* model);

}  // namespace vd::agent
