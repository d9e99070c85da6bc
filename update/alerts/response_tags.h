#pragma once
// Reading an answer's tags for presentation: every value starts empty, so a
// missing or overlong tag never leaves old bytes behind.
#include <cstring>
#include <string>

#include "update/alerts/alert_rules.h"
#include "update/inet_response.h"

namespace vd::alerts {

inline std::string ReadTag(const InetResponse* response, const char* name, size_t size) {
    std::string buffer(size, '\0');
    if (!response || !response->GetTag(name, &buffer[0], size, '\n')) return std::string();
    buffer.resize(strlen(buffer.c_str()));
    return buffer;
}

inline TagReader TagsOf(const InetResponse* response) {
    return [response](const char* name, size_t size) { return ReadTag(response, name, size); };
}

}  // namespace vd::alerts
