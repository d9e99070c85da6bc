#include "proxy_setting.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vd {

namespace {

// The HTTP entry of a per-protocol list, or the whole text when it has none.
std::string HttpEntry(const std::string& lowered) {
    const std::string key = "http=";
    const size_t at = lowered.find(key);
    if (at == std::string::npos) return lowered;
    const size_t start = at + key.size();
    return lowered.substr(start, lowered.find(';', start) - start);
}

}  // namespace

ProxyTarget ParseProxySetting(const char* text) {
    ProxyTarget target;
    if (!text) return target;
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const std::string entry = HttpEntry(lowered);
    const size_t colon = entry.find(':');
    target.host = entry.substr(0, colon);
    if (colon != std::string::npos) {
        const unsigned long port = std::strtoul(entry.c_str() + colon + 1, nullptr, 10);
        if (port > 0 && port <= 65535) target.port = unsigned(port);
    }
    return target;
}

}  // namespace vd
