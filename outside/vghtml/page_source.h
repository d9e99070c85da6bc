#pragma once
// Where the host's pages and package entries come from: entries of package
// files (resource-only DLLs holding each entry as RCDATA under its name),
// http(s) pages, and local files.
#include <windows.h>

#include <string>

namespace vd::html_host {

// The entry named by a package URL. The package must be a file on a fixed
// local drive. HRESULTs: E_INVALIDARG for a malformed URL or a package
// elsewhere, the Win32 error of loading the package or finding the entry.
HRESULT ReadPackageEntry(const std::string& url, std::string* data);

// Writes the entry of a package URL to `destination` (a path on a fixed
// local drive), replacing the file; a failed write leaves no partial file.
HRESULT ExtractPackageEntry(const std::string& url, const std::string& destination);

// A page's text: a package URL, an http(s) address (at most 1 MB, 5 s per
// step), or a file path (relative ones against baseDirectory).
HRESULT LoadPage(const std::string& url, const std::string& baseDirectory, std::string* page);

// True for "X:\..." where drive X is a fixed local drive.
bool IsOnFixedDrive(const std::string& path);

}  // namespace vd::html_host
