#include "legacy/inf_rules.h"

#include <cctype>
#include <cstring>

#include "support/ascii_text.h"

namespace vd::legacy {

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsFileOperation(Operation operation) { return operation != Operation::kDelReg; }

// A shortcut entry's folder part must itself be a sound path; the name may hold wildcards.
bool IsSoundFileEntry(Operation operation, const std::string& entry) {
    if (operation != Operation::kShortCuts) return IsAbsoluteDrivePath(entry);
    const size_t comma = entry.rfind(',');
    if (comma == std::string::npos) return IsAbsoluteDrivePath(entry);
    const std::string name = entry.substr(comma + 1);
    return IsAbsoluteDrivePath(entry.substr(0, comma)) && !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/") == std::string::npos;
}

struct RootName {
    const char* name;
    RegistryRoot root;
};
const RootName kRootNames[] = {
    {"HKCR", RegistryRoot::kClassesRoot},   {"HKEY_CLASSES_ROOT", RegistryRoot::kClassesRoot},
    {"HKCU", RegistryRoot::kCurrentUser},   {"HKEY_CURRENT_USER", RegistryRoot::kCurrentUser},
    {"HKCC", RegistryRoot::kCurrentConfig}, {"HKEY_CURRENT_CONFIG", RegistryRoot::kCurrentConfig},
    {"HKLM", RegistryRoot::kLocalMachine},  {"HKEY_LOCAL_MACHINE", RegistryRoot::kLocalMachine},
    {"HKU", RegistryRoot::kUsers},          {"HKEY_USERS", RegistryRoot::kUsers},
};

// Where the [Rename] section ends: the start of the next section header, or
// the end of the text. npos when the text has no [Rename] section.
size_t EndOfRenameSection(const std::string& text) {
    const std::string lowered = LowerAscii(text);
    size_t header = std::string::npos;
    for (size_t at = lowered.find("[rename]"); at != std::string::npos; at = lowered.find("[rename]", at + 1)) {
        if (at == 0 || text[at - 1] == '\n') {
            header = at;
            break;
        }
    }
    if (header == std::string::npos) return std::string::npos;
    for (size_t line = text.find('\n', header); line != std::string::npos; line = text.find('\n', line + 1)) {
        if (line + 1 < text.size() && text[line + 1] == '[') return line + 1;
    }
    return text.size();
}

}  // namespace

const char* OperationKey(Operation operation) {
    switch (operation) {
    case Operation::kActiveX: return "ActiveX";
    case Operation::kDelDir: return "DelDir";
    case Operation::kDelFiles: return "DelFiles";
    case Operation::kDelReg: return "DelReg";
    case Operation::kShortCuts: return "ShortCuts";
    }
    return "";
}

void DirectoryMacros::Add(const std::string& name, const std::string& folder) {
    folders_.emplace_back(name, folder);
}

const std::string* DirectoryMacros::Find(const std::string& name) const {
    for (const auto& macro : folders_)
        if (EqualNoCase(macro.first, name)) return &macro.second;
    return nullptr;
}

std::vector<std::string> SplitSectionList(const std::string& value) {
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        const size_t comma = value.find(',', start);
        const std::string name = Trimmed(value.substr(start, comma == std::string::npos ? std::string::npos
                                                                                         : comma - start));
        if (!name.empty()) names.push_back(name);
        if (comma == std::string::npos) return names;
        start = comma + 1;
    }
}

std::vector<std::string> SectionLines(const char* text, size_t length) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < length && text[at]) {
        const void* end = memchr(text + at, '\0', length - at);
        const size_t size = end ? static_cast<const char*>(end) - (text + at) : length - at;
        lines.emplace_back(text + at, size);
        at += size + 1;
    }
    return lines;
}

std::vector<std::string> SectionEntries(Operation operation, const std::string& destination,
                                        const DirectoryMacros& macros, const std::vector<std::string>& lines) {
    std::vector<std::string> entries;
    std::string prefix;
    const std::string macro = Trimmed(destination);
    if (!macro.empty()) {
        const std::string* folder = macros.Find(macro);
        if (!folder) return entries;
        prefix = *folder;
    }
    for (const std::string& raw : lines) {
        const std::string line = Trimmed(raw);
        if (line.empty() || line[0] == ';') continue;
        std::string entry = prefix + line;
        if (entry.size() + 1 > kEntryCapacity) continue;
        if (IsFileOperation(operation) && !IsSoundFileEntry(operation, entry)) continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool IsAbsoluteDrivePath(const std::string& path) {
    if (path.size() < 4 || !isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' || path[2] != '\\')
        return false;
    size_t start = 3;
    for (;;) {
        const size_t slash = path.find_first_of("\\/", start);
        const std::string step = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (step == "." || step == ".." || (step.empty() && slash != std::string::npos)) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

ServerKind ServerKindOf(const std::string& entry) {
    if (EndsWithNoCase(entry, ".dll")) return ServerKind::kLibrary;
    if (EndsWithNoCase(entry, ".exe")) return ServerKind::kProgram;
    return ServerKind::kNone;
}

bool ParseRegistryEntry(const std::string& entry, RegistryEntry* out) {
    RegistryEntry parsed;
    std::string path = entry;
    const size_t comma = entry.rfind(',');
    if (comma != std::string::npos) {
        parsed.deletesValue = true;
        parsed.value = entry.substr(comma + 1);
        path = entry.substr(0, comma);
    }
    const size_t slash = path.find('\\');
    if (slash == std::string::npos) return false;
    const std::string rootName = path.substr(0, slash);
    parsed.key = path.substr(slash + 1);
    while (!parsed.key.empty() && parsed.key.back() == '\\') parsed.key.pop_back();
    if (parsed.key.empty()) return false;
    for (const RootName& root : kRootNames) {
        if (EqualNoCase(rootName, root.name)) {
            parsed.root = root.root;
            *out = std::move(parsed);
            return true;
        }
    }
    return false;
}

bool IsUninstallEntryKey(const std::string& key) {
    const std::string lowered = LowerAscii(key);
    const char kUninstall[] = "\\currentversion\\uninstall\\";
    const size_t at = lowered.find(kUninstall);
    return at != std::string::npos && at + strlen(kUninstall) < lowered.size();
}

bool ParseShortcutEntry(const std::string& entry, ShortcutEntry* out) {
    const size_t comma = entry.rfind(',');
    if (comma == std::string::npos) {
        *out = ShortcutEntry{true, entry};
        return true;
    }
    std::string path = entry.substr(0, comma);
    if (path.empty() || path.back() != '\\') path += '\\';
    path += entry.substr(comma + 1) + ".lnk";
    if (path.size() + 1 > kPathCapacity) return false;
    *out = ShortcutEntry{false, path};
    return true;
}

std::string AddRenameLine(const std::string& text, const std::string& shortPath) {
    const std::string line = "NUL=" + shortPath + "\r\n";
    const size_t end = EndOfRenameSection(text);
    if (end == std::string::npos) return text + "\r\n[Rename]\r\n" + line;
    const std::string before = text.substr(0, end);
    const bool endsWithLineFeed = !before.empty() && before.back() == '\n';
    return before + (endsWithLineFeed ? "" : "\r\n") + line + text.substr(end);
}

bool JoinPath(const std::string& folder, const std::string& name, std::string* out) {
    std::string joined = folder;
    if (joined.empty() || joined.back() != '\\') joined += '\\';
    joined += name;
    if (joined.size() + 1 > kPathCapacity) return false;
    *out = std::move(joined);
    return true;
}

}  // namespace vd::legacy
