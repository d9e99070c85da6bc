#pragma once
// The modules behind one welcome page: the background picture, the dialog
// template and the dialog procedure, loaded from the DLLs its registration
// names. Only the procedure's DLL is loaded as code; the picture and the
// template come from DLLs mapped as data.
#include <windows.h>

#include <vector>

#include "agent_state.h"
#include "page_registration.h"
#include "support/owners.h"

namespace vd::agent::wizard {

struct LoadedPage {
    PageRegistration registration;
    Library backgroundModule;
    GdiObject background;
    SIZE backgroundSize{0, 0};
    Library templateModule;
    std::vector<BYTE> dialogTemplate;  // a copy the wizard adapts into a child window
    Library procedureModule;
    DLGPROC procedure = nullptr;

    bool hasDialog() const { return procedure != nullptr; }
};

// Loads what the page needs, logging each failure; false when the page cannot be shown.
bool LoadPageModules(AgentState& agent, const PageRegistration& registration, LoadedPage* page);

// The template made a disabled child window with clipped siblings, a
// control parent for keyboard navigation; false for a damaged template.
bool AdaptTemplateToChild(std::vector<BYTE>* dialogTemplate);

}  // namespace vd::agent::wizard
