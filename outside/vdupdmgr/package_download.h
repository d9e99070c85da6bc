#pragma once
// Fetches an update package over http(s) into a file.
#include <windows.h>

#include <string>

namespace vd::update_manager {

// S_OK when the server answered 200 and the whole body was written; a
// failed download leaves no file behind.
HRESULT DownloadToFile(const std::string& url, const std::string& path);

}  // namespace vd::update_manager
