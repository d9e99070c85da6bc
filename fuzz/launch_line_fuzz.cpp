// A "SplashPath" launch line from the customization (any local user can write
// it). Whatever line is accepted must start something the machine's rules
// judged: its program was found trusted and is no shell, script host or DLL
// runner, or it is the runner the agent put in front of a trusted DLL that
// exports the entry; and the result fits its buffer.
#include <cstdlib>
#include <set>
#include <string>

#include "launch_line.h"
#include "support/path_rules.h"

namespace {

using namespace vd::agent::splash;

const char kRunner[] = "C:\\WINDOWS\\system32\\rundll32.exe";

// Code under "C:\" is trusted, shells there too; DLLs export the entries
// that start with "Show".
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
    const std::string written = line;
    if (NormalizeLaunchLine(line, kLaunchLineCapacity, probe) != LaunchVerdict::kAccepted) {
        if (line != written) abort();  // a refused line is left as it was
        return 0;
    }
    if (line.size() + 1 > kLaunchLineCapacity) abort();
    const std::string program = ProgramOf(line);
    if (program == kRunner) {
        // Only the agent names the runner, in front of a DLL that was both
        // trusted and asked for its entry.
        if (line == written) abort();
        bool checked = false;
        for (const std::string& dll : probe.exporters) checked = checked || probe.trustedPaths.count(dll);
        if (!checked) abort();
        return 0;
    }
    if (line != written || !probe.trustedPaths.count(program) || vd::NamesShellOrScriptHost(program)) abort();
    return 0;
}
