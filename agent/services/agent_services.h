#pragma once
// What the tray, the menu actions and the COM server need from the running
// agent: its lock count, window, texts, log, customization and the building
// of the menu model. The agent program defines these (one definition each).
#include <windows.h>

#include <vector>

#include "adf.h"
#include "menu_model.h"
#include "owners.h"
#include "resource_module.h"
#include "result_log.h"

namespace vd::agent {

// Module lock count: worker threads and strong COM connections hold one;
// the last Unlock ends the message loop.
void LockModule();
void UnlockModule();
// True once shutdown has begun (the closing counter is nonzero).
bool IsClosing();
// Shutdown without asking (closing counter, tray icon removed, class object
// revoked, single-instance semaphore closed); the loop ends with the last lock.
void BeginShutdown();

HWND MainWindow();
const char* ProductName();
// The customization "Tooltip" text, else the product name.
const char* TooltipText();
// The program's directory (short form, no trailing backslash).
const char* ProgramDirectory();
ResultLog& Log();
const ResourceModule& Resources();

// Customization flags and texts.
enum class AgentFlag { ShowStoreLink, ShowCustSupport, ShowMyAccountInfo, EntryKdr, EntryTwl, EntryJyn, EntryGxe };
bool HideDash();
bool IsAgentFlagOn(AgentFlag flag);
// A string of the INI customization file; false when there is no such file.
bool ReadCustomizationFileString(const char* section, const char* key, char* out, DWORD capacity);
// Settles the update engine's "isdusend" flag after a customization change.
void SettleUpdateSendFlag();

// A complete new menu model from the main and all application definitions,
// with the icon-state entries of the application definitions. COM must be
// initialized on the calling thread. Null model when nothing could be built.
ComPtr<adf::MenuModel> BuildMenuModel(std::vector<adf::IconStateEntry>* iconEntries);

}  // namespace vd::agent
