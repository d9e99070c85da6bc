#pragma once
// The loopback update server of the test run (tools/update_server.py,
// started by the "update_server" test fixture): its port, scenario file and
// request log, reached through Wine's Z: drive.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vd::testing {

inline std::string ServerDir() {
    const char* dir = getenv("VD_UPDATE_SERVER_DIR");
    return dir ? std::string("Z:") + dir : std::string();
}

inline unsigned ServerPort() {
    std::ifstream file(ServerDir() + "/port");
    unsigned port = 0;
    file >> port;
    return port;
}

inline std::string ServerUrl(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(ServerPort()) + path;
}

// The scenario the server reads on its next request (JSON text).
inline void WriteScenario(const std::string& json) {
    std::ofstream(ServerDir() + "/scenario.json", std::ios::trunc) << json;
}

inline void ClearRequests() { std::ofstream(ServerDir() + "/requests.jsonl", std::ios::trunc); }

// The recorded requests, one JSON object per line, oldest first.
inline std::vector<std::string> RequestLines() {
    std::ifstream file(ServerDir() + "/requests.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

}  // namespace vd::testing
