#include "menu_build.h"

#include <string.h>

#include "customization/customization.h"
#include "support/settings.h"
#include "support/trusted_paths.h"

namespace vd::agent {

std::string MainDefinitionPath(AgentState& agent) {
    const std::string fallback = adf::DefaultMainDefinitionPath(agent.programDir);
    char path[MAX_PATH];
    ReadCustomFile("AdfPath", path, sizeof(path), fallback.c_str());
    // Every user can write the customization, and the main definition's
    // entries start programs in the session of whoever runs this agent; the
    // data folder is one every user may write on older systems.
    const std::string dataFolder = std::string(agent.programDir) + "\\data";
    if (fallback == path ||
        (IsLocalPathInsideFolder(path, agent.programDir) && !IsLocalPathInsideFolder(path, dataFolder.c_str())))
        return path;
    agent.log.Format(kAgentLogCategory,
                     "Refused main definition '%.259s': not inside the program folder outside its data folder; "
                     "using vdbastn.adf.", path);
    return fallback;
}

void RelabelByEdition(const AgentState& agent, adf::MenuModel* model) {
    if (!AntivirusEditionFlag()) return;
    char standard[MAX_PATH];
    agent.resources.FormatModuleMessage(1040, standard, sizeof(standard), nullptr);
    const std::string standardLabel = adf::StripBrandPrefix(standard);
    char name[MAX_PATH] = "";
    ReadAgentProtectedString("Apps\\KDR", "AppName", name, sizeof(name));
    if (!name[0]) agent.resources.FormatModuleMessage(1041, name, sizeof(name), nullptr);
    for (adf::MenuItemPtr& item : model->items()) {
        if (item->kind == adf::MenuItemKind::Separator || item->label != standardLabel)
            continue;
        item->label = adf::StripBrandPrefix(name);
        return;
    }
}

bool BuildMenuModel(AgentState& agent, const std::vector<adf::Definition>& applications,
                    adf::MenuModel* model) {
    adf::Definition main;
    if (SUCCEEDED(adf::LoadDefinition(MainDefinitionPath(agent).c_str(), &main))) {
        adf::MergeDefinition(main.root.get(), model);
        RelabelByEdition(agent, model);
    }
    for (const adf::Definition& application : applications) adf::MergeDefinition(application.root.get(), model);
    return !model->items().empty();
}

bool BuildAgentMenu(AgentState& agent, adf::MenuModel* model) {
    std::vector<adf::Definition> applications;
    adf::DiscoverApplicationDefinitions(agent.programDir, &applications);
    std::vector<adf::IconStateEntry> iconStates = adf::LoadIconStateEntries(applications);
    {
        CriticalSectionLock hold(agent.listLock.get());
        agent.iconStates.swap(iconStates);
    }
    return BuildMenuModel(agent, applications, model);
}

}  // namespace vd::agent
