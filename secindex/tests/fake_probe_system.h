/*
 * Implements the probe-system and message-text interfaces from in-memory tables so detection logic
 * can be tested without a real registry or disk. Tests fill the public maps directly or through
 * Value, AddKey, AddFile and LatestFile, then hand the object to the code under test, which reads
 * the tables back through the overrides. Registry keys, values, file paths and ini entries are
 * stored lower case and looked up through Lower, so those lookups ignore case; class ids are
 * matched exactly as written.
 */
#pragma once
// A machine described by tables, for the platform-free detection tests.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "probe_system.h"

namespace vd::secindex::testing {

inline std::string Lower(std::string text) {
    for (char& c : text) c = char(tolower(static_cast<unsigned char>(c)));
    return text;
}

// '*' and '?' wildcards, case-insensitive, as the file system matches them.
inline bool WildcardMatch(const char* pattern, const char* text) {
    // Example: pattern "*.dat" against "a.dat": the star first matches nothing and ".dat" fails on
    // 'a', then the star takes 'a' and ".dat" matches the rest.
    if (!*pattern) return !*text;
    if (*pattern == '*') return WildcardMatch(pattern + 1, text) || (*text && WildcardMatch(pattern, text + 1));
    return *text && (*pattern == '?' || tolower(*pattern) == tolower(*text)) && WildcardMatch(pattern + 1, text + 1);
}

class FakeProbeSystem : public ProbeSystem {
public:
    struct File {
        uint32_t versionMS = 0, versionLS = 0, writeTime = 0;
    };
    std::string programFiles = "C:\\PF", windows = "C:\\WIN";
    bool nt = true;
    unsigned codePage = 1252;
    uint32_t now = 1'100'000'000;
    // Stored lower case; KeyExists also treats a stored key as proof that each of its parent keys
    // exists.
    std::set<std::string> keys;                    // lower case
    // A null value name is stored as the empty name, so "key|" holds a key's default value.
    std::map<std::string, std::string> values;     // "key|value" lower case
    // Keyed like values, as lower-case "key|value", but with no helper, so tests must lower the
    // key themselves.
    std::map<std::string, std::vector<uint8_t>> binaries;
    std::map<std::string, std::string> classes;    // class id as written -> server path
    std::map<std::string, File> files;             // lower-case path
    std::set<std::string> directories;             // lower case
    std::map<std::string, std::string> ini;        // "file|section|key" lower case
    std::map<std::string, std::vector<std::string>> sections;  // lower-case file -> names
    std::string latestFile;
    std::string suiteName;

    // Also records the key, so any key holding a value is seen by KeyExists.
    void Value(const std::string& key, const char* value, const std::string& data) {
        AddKey(key);
        values[Lower(key + "|" + (value ? value : ""))] = data;
    }
    void AddKey(const std::string& key) { keys.insert(Lower(key)); }
    void AddFile(const std::string& path, uint32_t ms, uint32_t ls, uint32_t time) {
        files[Lower(path)] = File{ms, ls, time};
    }

    std::string ProgramFilesFolder() override { return programFiles; }
    std::string WindowsFolder() override { return windows; }
    std::string SystemFolder() override { return windows + "\\system32"; }
    bool IsNtFamily() override { return nt; }
    unsigned AnsiCodePage() override { return codePage; }
    uint32_t NowUtc() override { return now; }
    // Example: with "software\a\b" stored, KeyExists("Software\A") is true because the stored key
    // starts with "software\a\", but a stored "software\ab" would not count since the backslash is
    // part of the prefix.
    bool KeyExists(const std::string& key) override {
        const std::string lower = Lower(key);
        return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
            return k == lower || k.compare(0, lower.size() + 1, lower + "\\") == 0;
        });
    }
    bool ReadValue(const std::string& key, const char* value, std::string* out) override {
        auto found = values.find(Lower(key + "|" + (value ? value : "")));
        if (found == values.end()) return false;
        *out = found->second;
        return true;
    }
    bool ReadBinaryValue(const std::string& key, const char* value, std::vector<uint8_t>* out) override {
        auto found = binaries.find(Lower(key + "|" + (value ? value : "")));
        if (found == binaries.end()) return false;
        *out = found->second;
        return true;
    }
    bool ClassServerPath(const char* clsid, std::string* out) override {
        // Looked up without lowering, so the id's case must match the entry in classes.
        auto found = classes.find(clsid);
        if (found == classes.end()) return false;
        *out = found->second;
        return true;
    }
    bool SuiteAntivirusName(std::string* out) override {
        *out = suiteName;
        return !suiteName.empty();
    }
    std::map<unsigned, uint32_t> states;
    bool SuiteApplicationState(unsigned category, uint32_t* state) override {
        auto found = states.find(category);
        if (found == states.end()) return false;
        *state = found->second;
        return true;
    }
    bool FileVersion(const std::string& path, uint32_t* ms, uint32_t* ls) override {
        auto found = files.find(Lower(path));
        if (found == files.end()) return false;
        *ms = found->second.versionMS;
        *ls = found->second.versionLS;
        return true;
    }
    // Returns 0 when no stored file matches and the largest writeTime otherwise; only the pattern
    // is lowered here, so paths in files must already be lower case, as AddFile stores them.
    uint32_t NewestWriteTime(const std::string& pattern) override {
        uint32_t newest = 0;
        const std::string lower = Lower(pattern);
        for (const auto& [path, file] : files)
            if (WildcardMatch(lower.c_str(), path.c_str())) newest = std::max(newest, file.writeTime);
        return newest;
    }
    bool IsDirectory(const std::string& path) override { return directories.count(Lower(path)) > 0; }
    bool FileExists(const std::string& path) override {
        // A latest-versions file built by LatestFile exists only as ini sections, so a path found
        // in sections counts as a file too.
        return files.count(Lower(path)) > 0 || sections.count(Lower(path)) > 0;
    }
    std::string IniString(const std::string& file, const char* section, const char* key,
                          const char* fallback) override {
        auto found = ini.find(Lower(file + "|" + section + "|" + key));
        return found == ini.end() ? fallback : found->second;
    }
    bool IniSectionNames(const std::string& file, std::vector<std::string>* out) override {
        auto found = sections.find(Lower(file));
        if (found == sections.end()) return false;
        *out = found->second;
        return true;
    }
    bool LatestVersionsFile(std::string* path) override {
        *path = latestFile;
        return !latestFile.empty();
    }
    // The tests' local time is UTC.
    bool LocalToUtc(int year, int month, int day, int hour, int minute, int second, uint32_t* utc) override {
        // Every year divisible by four counts as leap: (year - 1969) / 4 counts the leap years
        // before this one, and the extra day is added after February. Example: year 1972, month 3,
        // day 1 gives 730 + 0 + 59 + 0 = 789 days, plus 1 for the leap year, so 790 days or
        // 68256000 seconds at midnight.
        if (month < 1 || month > 12) return false;
        static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
        long days = (year - 1970) * 365L + (year - 1969) / 4 + kBefore[month - 1] + day - 1;
        if (month > 2 && year % 4 == 0) ++days;
        *utc = uint32_t(days * 86400 + hour * 3600 + minute * 60 + second);
        return true;
    }

    // A latest-versions file with the given sections (name -> version, date, signature date).
    void LatestFile(const std::vector<std::vector<std::string>>& rows) {
        // A fixed path, so FileExists and IniSectionNames find the file through sections under its
        // lower-cased name.
        latestFile = "C:\\agent\\vdltvers.ini";
        auto& names = sections[Lower(latestFile)];
        for (const auto& row : rows) {
            names.push_back(row[0]);
            const char* keys[] = {"ProductVersion", "ProductDate", "DATDate"};
            // Each row needs at least a name; values after the third are ignored, and a shorter
            // row leaves the later keys unset.
            for (size_t i = 1; i < row.size() && i <= 3; ++i)
                ini[Lower(latestFile + "|" + row[0] + "|" + keys[i - 1])] = row[i];
        }
    }
};

// Message texts "<id>" followed by the arguments, joined with '|'.
class FakeMessageTexts : public MessageTexts {
public:
    bool available = true;
    // With the default only id 0xFFFFFFFF lacks a message; set it lower to make Format fail for
    // every id at or above it.
    uint32_t missingFrom = ~0u;  // ids from here on have no message
    bool Load() override { return available; }
    void Unload() override {}
    // Example: Format(7, {"a", "b"}) gives "7|a|b"; with no argument list it gives just "7".
    bool Format(uint32_t id, const std::vector<std::string>* args, std::string* out) override {
        if (id >= missingFrom) return false;
        *out = std::to_string(id);
        if (args)
            for (const std::string& arg : *args) *out += "|" + arg;
        return true;
    }
};

}  // namespace vd::secindex::testing
