#pragma once
// One http(s) GET for the stand-ins: the whole body of a 200 answer.
#include <windows.h>

#include <string>

namespace vd::stand_in {

// S_OK with the body; each step may take at most 5 s, and a body beyond
// maxBytes fails. A status other than 200 is ERROR_HTTP_INVALID_SERVER_RESPONSE.
HRESULT FetchWebBody(const std::string& url, size_t maxBytes, std::string* body);

// True for http:// and https:// addresses (any case).
bool IsWebAddress(const std::string& url);

}  // namespace vd::stand_in
