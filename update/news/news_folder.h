#pragma once
// Where news content files live, and their removal when the update engine is
// uninstalled.
#include <windows.h>

#include <string>

namespace vd {

// The suite's data directory in short (8.3) form: the program's folder and
// "data" on Windows 9x, NT 4 and 2000; the common application data folder,
// "VandrelNet" and `subfolder` on XP and later 5.x systems (each level created
// when missing and opened to Everyone); none elsewhere. size must be at least
// 260. Non-zero on success; on failure the last error says why.
int GetAppDataDirectory(char* buffer, DWORD size, const char* subfolder);

// The news folder ("News" in the data directory), created when missing. 0, or
// the Win32 error of the creation; an existing "News" that is not a real
// folder (a link to somewhere else) gives ERROR_BAD_PATHNAME.
DWORD CreateNewsFolder(const char* dataDirectory, std::string* folder);

// Deletes the content files of the channels "HUB", "KDR", "TWL", "JYN" and
// "DAW", each named by its "Content_File"; a name that is not a file directly
// in the news folder is logged and left alone. True when every recorded file
// is gone.
bool RemoveNewsFiles();

}  // namespace vd
