// The latest-versions file (a news download anyone on the path could alter):
// "[section]" lines and key=value lines become the file the table loads.
#include <initializer_list>
#include <sstream>
#include <string>

#include "secindex/tests/fake_probe_system.h"
#include "latest_versions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(input, line);) {
        if (!line.empty() && line[0] == '[') {
            rows.push_back({line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1)});
        } else if (!rows.empty() && rows.back().size() < 4) {
            rows.back().push_back(line);
        }
    }
    vd::secindex::testing::FakeProbeSystem machine;
    machine.LatestFile(rows);
    vd::secindex::LatestVersionsTable table;
    table.Load(machine);
    for (uint32_t code : {0u, 1u, 2u, 3u, 0x10000u, 0x20000u, 0x150001u}) table.Find(code);
    return 0;
}
