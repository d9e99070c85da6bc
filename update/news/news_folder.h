#pragma once
// Where news content files live, and their removal when the update engine is
// uninstalled. Setup makes the folders (see support/data_folders.h); the
// engine only checks them and works inside them.
#include <windows.h>

#include <string>

namespace vd {

// The suite's data directory in short (8.3) form: the program's folder and
// "data" on Windows 9x, NT 4 and 2000; the common application data folder,
// "VandrelNet" and "Agent" on XP and every later system. It must exist.
// size must be at least 260. Non-zero on success; on failure the last error
// says why.
int GetAppDataDirectory(char* buffer, DWORD size);

// Deletes the content files of the channels "HUB", "KDR", "TWL", "JYN" and
// "DAW", each named by its "Content_File", without following links; a name
// that is not a file directly in the news folder is logged and left alone,
// and a news folder that fails its check (a link, another owner) is logged
// and nothing in it is touched. No folder is created. True when every
// recorded file is gone.
bool RemoveNewsFiles();

}  // namespace vd
