#pragma once
// Reading the system's proxy setting text ("host:port", or per-protocol
// entries such as "http=host:port;ftp=other:21"): which host and port an
// HTTP request would go through. Needs no Windows.
#include <string>

namespace vd {

struct ProxyTarget {
    std::string host;       // lower case; empty when the text names none
    unsigned port = 80;     // 80 when absent or 0
};

ProxyTarget ParseProxySetting(const char* text);

}  // namespace vd
