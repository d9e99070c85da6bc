// A "SplashPath" launch line from the customization (any local user can write
// it). Whatever line is accepted must start something the machine's rules
// judged: its program was found trusted, or it is the DLL runner with a
// trusted DLL that exports the entry; and the result fits its buffer.
#include <cstdlib>
#include <set>
#include <string>

#include <strings.h>

#include "launch_line.h"

namespace {

using namespace vd::agent::splash;

const char kRunner[] = "C:\\WINDOWS\\system32\\rundll32.exe";

// Code under "C:\" is trusted; DLLs export the entries that start with "Show".
class RuleProbe : public LaunchProbe {
public:
    bool IsTrustedCode(const std::string& path) override {
        const bool trusted = path.compare(0, 3, "C:\\") == 0;
        if (trusted) trustedPaths.insert(path);
        return trusted;
    }
    bool ExportsEntry(const std::string& dll, const std::string& entry) override {
        const bool exported = entry.compare(0, 4, "Show") == 0;
        if (exported) exporters.insert(dll);
        return exported;
    }
    std::string DllRunner() override { return kRunner; }

    std::set<std::string> trustedPaths;
    std::set<std::string> exporters;
};

// The program a line starts: the quoted text, or up to the first blank.
std::string ProgramOf(const std::string& line) {
    if (!line.empty() && line[0] == '"') return line.substr(1, line.find('"', 1) - 1);
    return line.substr(0, line.find_first_of(" \t"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    RuleProbe probe;
    if (!NormalizeLaunchLine(line, kLaunchLineCapacity, probe)) return 0;
    if (line.size() + 1 > kLaunchLineCapacity) abort();
    const std::string program = ProgramOf(line);
    if (program != kRunner && !probe.trustedPaths.count(program)) abort();
    if (program == kRunner || strcasecmp(program.substr(program.find_last_of("\\/") + 1).c_str(), "rundll32.exe") == 0) {
        // The runner loads a DLL: one that was both trusted and asked for its entry.
        bool checked = false;
        for (const std::string& dll : probe.exporters) checked = checked || probe.trustedPaths.count(dll);
        if (!checked) abort();
    }
    return 0;
}
