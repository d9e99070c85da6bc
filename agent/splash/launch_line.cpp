#include "launch_line.h"

#include <cctype>

namespace vd::agent::splash {
namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const char* suffix) {
    const std::string lower = Lower(text);
    const std::string tail(suffix);
    return lower.size() >= tail.size() && lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
}

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The first token of a line (quoted or up to the first blank) and the rest
// after it. False for an opening quote without its closing one.
struct Split {
    std::string first;
    bool quoted = false;
    std::string rest;
};
bool SplitFirstToken(const std::string& line, Split* split) {
    if (!line.empty() && line[0] == '"') {
        const size_t close = line.find('"', 1);
        if (close == std::string::npos) return false;
        split->first = line.substr(1, close - 1);
        split->quoted = true;
        split->rest = line.substr(close + 1);
        return true;
    }
    const size_t blank = line.find_first_of(" \t");
    split->first = line.substr(0, blank);
    split->rest = blank == std::string::npos ? std::string() : line.substr(blank);
    return true;
}

// "<dll>,<entry>[ arguments]" after the runner: a trusted DLL that exports the entry.
bool IsRunnerArgument(const std::string& argument, LaunchProbe& probe) {
    const std::string text = Trimmed(argument);
    Split dll;
    if (text.empty() || !SplitFirstToken(text, &dll)) return false;
    std::string path, afterPath;
    if (dll.quoted) {
        path = dll.first;
        afterPath = text.substr(path.size() + 2);
    } else {
        const size_t comma = text.find(',');
        if (comma == std::string::npos) return false;
        path = text.substr(0, comma);
        afterPath = text.substr(comma);
    }
    if (afterPath.empty() || afterPath[0] != ',') return false;
    const std::string entryAndArguments = afterPath.substr(1);
    const std::string entry = entryAndArguments.substr(0, entryAndArguments.find_first_of(" \t"));
    return EndsWith(path, ".dll") && !entry.empty() && probe.IsTrustedCode(path) && probe.ExportsEntry(path, entry);
}

bool AcceptProgram(const Split& split, LaunchProbe& probe) {
    if (!probe.IsTrustedCode(split.first)) return false;
    if (Lower(FileName(split.first)) != "rundll32.exe") return true;
    return IsRunnerArgument(split.rest, probe);
}

bool RunThroughRunner(std::string& line, const Split& split, size_t capacity, LaunchProbe& probe) {
    std::string entry = Trimmed(split.rest);
    if (!entry.empty() && entry[0] == ',') entry = Trimmed(entry.substr(1));
    if (entry.empty() || entry.find_first_of(" \t,") != std::string::npos) return false;
    if (!probe.IsTrustedCode(split.first) || !probe.ExportsEntry(split.first, entry)) return false;
    const std::string runner = probe.DllRunner();
    if (runner.empty()) return false;
    const std::string dll = split.quoted ? "\"" + split.first + "\"" : split.first;
    std::string result = runner + " " + dll + "," + entry;
    if (result.size() + 1 > capacity) return false;
    line.swap(result);
    return true;
}

}  // namespace

bool NormalizeLaunchLine(std::string& line, size_t capacity, LaunchProbe& probe) {
    if (line.size() + 1 > capacity) return false;
    // The process is started with the line's text up to its first zero: a
    // zero inside would let the rules judge one line and the system run another.
    if (line.find('\0') != std::string::npos) return false;
    Split split;
    if (!SplitFirstToken(line, &split) || split.first.empty()) return false;
    // "<dll>,<entry>" written the way the DLL runner takes it.
    const size_t comma = split.quoted ? std::string::npos : split.first.find(',');
    if (comma != std::string::npos && EndsWith(split.first.substr(0, comma), ".dll")) {
        split.rest = split.first.substr(comma) + split.rest;
        split.first.resize(comma);
    }
    if (EndsWith(split.first, ".exe")) return AcceptProgram(split, probe);
    if (EndsWith(split.first, ".dll")) return RunThroughRunner(line, split, capacity, probe);
    return false;
}

}  // namespace vd::agent::splash
