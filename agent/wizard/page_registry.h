#pragma once
// The welcome pages registered in the suite's registry tree: whether the
// suite's own page is wanted, every page read and put in order, and the
// registrations removed so that the wizard comes only once.
#include <vector>

#include "agent_state.h"
#include "page_registration.h"

namespace vd::agent::wizard {

// Status values of the wizard.
constexpr DWORD kWizardOk = 7000;
constexpr DWORD kWizardFailed = 7001;
constexpr DWORD kWizardNoMemory = 7004;
constexpr DWORD kWizardPageNotCreated = 7005;
constexpr DWORD kWizardRunning = 7006;

// Reads "ShowWelcome" (and removes it), the suite's page when the
// customization allows it and every application's page, in display order,
// logging each decision; then deletes every "WoW" key. kWizardOk, or
// kWizardFailed when the applications could not be enumerated (the pages
// read so far are kept).
DWORD CollectWelcomePages(AgentState& agent, std::vector<PageRegistration>* pages);

}  // namespace vd::agent::wizard
