// The latest-versions file (a news download anyone on the path could alter):
// "[section]" lines, each followed by up to three lines that become its
// ProductVersion, ProductDate and DATDate, read through the probe as the
// table loads them. The sections are kept as slices of the input and found
// the way the INI reader finds them (first match, any case): the table's
// parsing, not the stand-in's bookkeeping, is what runs.
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <strings.h>

#include "secindex/tests/fake_probe_system.h"
#include "latest_versions.h"

namespace {

using vd::secindex::testing::FakeProbeSystem;

class LatestFileProbe : public FakeProbeSystem {
public:
    explicit LatestFileProbe(std::string_view text) {
        while (!text.empty()) {
            const size_t end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (!line.empty() && line[0] == '[') {
                const size_t close = line.find(']');
                sections_.emplace_back();
                sections_.back().name = line.substr(1, close == std::string_view::npos ? close : close - 1);
            } else if (!sections_.empty() && sections_.back().count < 3) {
                Section& section = sections_.back();
                section.values[section.count++] = line;
            }
        }
    }

    std::string IniString(const std::string&, const char* section, const char* key, const char* fallback) override {
        static const char* const kKeys[] = {"ProductVersion", "ProductDate", "DATDate"};
        for (const Section& candidate : sections_) {
            if (candidate.name.size() != strlen(section) ||
                strncasecmp(candidate.name.data(), section, candidate.name.size()) != 0)
                continue;
            for (size_t i = 0; i < candidate.count; ++i)
                if (strcasecmp(kKeys[i], key) == 0) return std::string(candidate.values[i]);
            break;
        }
        return fallback;
    }
    bool IniSectionNames(const std::string&, std::vector<std::string>* out) override {
        out->clear();
        for (const Section& section : sections_) out->emplace_back(section.name);
        return true;
    }
    bool LatestVersionsFile(std::string* path) override {
        *path = "C:\\agent\\vdltvers.ini";
        return true;
    }

private:
    struct Section {
        std::string_view name;
        std::string_view values[3];
        size_t count = 0;
    };
    std::vector<Section> sections_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LatestFileProbe machine(std::string_view(reinterpret_cast<const char*>(data), size));
    vd::secindex::LatestVersionsTable table;
    table.Load(machine);
    for (uint32_t code : {0u, 1u, 2u, 3u, 0x10000u, 0x20000u, 0x150001u}) table.Find(code);
    return 0;
}
