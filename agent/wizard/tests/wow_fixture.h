#pragma once
// Welcome-page registrations for tests: the sample page DLLs in a folder
// under Program Files, "WoW" keys written the way installers write them, and
// the wizard window driven as a user would.
#include <windows.h>

#include <string>
#include <vector>

#include "trusted_folder.h"

namespace vd::agent::testing {

class WowPages {
public:
    WowPages();
    const TrustedFolder& folder() const { return folder_; }
    // "DLLPath=<sample DLL>,<item>=<id>" values.
    std::string Background(const char* id) const;
    std::string Template() const;
    std::string Procedure(const char* name = "WowPageProc") const;
    // The protocol lines the sample page recorded.
    std::vector<std::string> PageCalls() const { return folder_.Calls("VdWowPage.dll"); }

private:
    TrustedFolder folder_;
};

// Writes a "WoW" registration (`sub` relative to the Agent key, e.g. "WoW" or
// "Apps\KDR\WoW"); empty texts are left out, a class of -1 too.
void WritePage(const std::string& sub, const std::string& background, const std::string& templ,
               const std::string& procedure, const std::string& title, long pageClass = -1);
// An application key with its id, as installers register applications.
void WriteAppId(const char* app);

// The wizard window of this process or another, waiting up to timeoutMs.
HWND WaitForWizard(DWORD timeoutMs);
std::string WindowText(HWND window);
// Moves the cursor onto the button and clicks it (BM_CLICK); true when the
// wizard moved on (another page, or gone). A skinned button lets go of a click
// released away from it, and under Wine the cursor does not always get there.
bool ClickButton(HWND wizard, int id);
// What a user sees of the wizard: the caption, the forward button's id and
// label, and whether Back is enabled.
std::string WizardState(HWND wizard);

}  // namespace vd::agent::testing
