// The welcome wizard of the agent's start: the registered pages, loaded,
// shown once in order, and their registrations gone afterwards.
#include <memory>
#include <new>

#include "agent_features.h"
#include "page_modules.h"
#include "page_registry.h"
#include "wizard_window.h"

namespace vd::agent {
namespace {

using wizard::LoadedPage;
using wizard::WizardTexts;

// Button labels (at most 49 characters, defaults when empty) and the caption.
bool LoadTexts(AgentState& agent, WizardTexts* texts) {
    const struct {
        DWORD id;
        std::string* text;
    } labels[] = {{2043, &texts->back}, {2044, &texts->next}, {2045, &texts->finish}};
    for (const auto& label : labels) {
        char text[50] = "";
        if (agent.resources.FormatModuleMessage(label.id, text, sizeof(text), nullptr)) *label.text = text;
    }
    char caption[MAX_PATH] = "";
    const DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(agent.productName)};
    agent.resources.FormatModuleMessage(2046, caption, sizeof(caption), inserts);
    texts->caption = caption[0] ? caption : agent.productName;
    return caption[0] != '\0';
}

DWORD RunPages(AgentState& agent, std::vector<std::unique_ptr<LoadedPage>>& pages, const WizardTexts& texts) {
    wizard::WizardWindow window;
    if (window.Create(agent.programDir, texts) != 0) {
        agent.Log("Failed while creating WoW Wizard");
        return wizard::kWizardFailed;
    }
    DWORD status = wizard::kWizardOk;
    for (std::unique_ptr<LoadedPage>& page : pages) {
        if (window.AddPage(page.get()) != 0) status = wizard::kWizardFailed;  // that page is dropped
    }
    if (window.pageCount() == 0) return wizard::kWizardFailed;
    window.Run();
    return status;
}

DWORD CollectLoadAndRun(AgentState& agent) {
    agent.Log("ShowWoWWizard called");
    std::vector<wizard::PageRegistration> registrations;
    DWORD status = wizard::CollectWelcomePages(agent, &registrations);
    if (registrations.empty()) {
        agent.Log("Either Loading WoW screen registry information failed OR ZERO entries in WoW screen Reg info list");
        return status;
    }
    WizardTexts texts;
    if (!LoadTexts(agent, &texts)) agent.Log("Failed to get Wizard information");
    // Loaded modules stay until the wizard window is gone, and are freed in every case.
    std::vector<std::unique_ptr<LoadedPage>> pages;
    for (const wizard::PageRegistration& registration : registrations) {
        auto page = std::make_unique<LoadedPage>();
        if (wizard::LoadPageModules(agent, registration, page.get()))
            pages.push_back(std::move(page));
        else
            status = wizard::kWizardFailed;
    }
    if (pages.empty()) {
        agent.Log("No WoW screens available for display");
        return status;
    }
    agent.Log("Atleast one WoW screen with Valid information is present");
    const DWORD shown = RunPages(agent, pages, texts);
    return shown != wizard::kWizardOk ? shown : status;
}

}  // namespace

DWORD ShowWoWWizard(AgentState& agent) {
    try {
        return CollectLoadAndRun(agent);
    } catch (const std::bad_alloc&) {
        agent.Log("WoW screen registry information processing failed");
        return wizard::kWizardNoMemory;
    } catch (...) {
        agent.Log("WoW screen registry information processing failed");
        return wizard::kWizardFailed;
    }
}

}  // namespace vd::agent
