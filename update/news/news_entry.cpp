#include "update/news/news_entry.h"

#include <cctype>
#include <cstring>

#include "support/ascii_text.h"
#include "support/path_rules.h"

namespace vd::news {

namespace {

// Reads one field from `at` up to the next carriage return (or the end of the
// value for the last field), moving `at` past it. Empty on success.
std::string ReadField(const std::string& value, size_t* at, size_t limit, bool last, const char* what,
                      std::string* out) {
    const size_t end = value.find('\r', *at);
    if (end == std::string::npos && !last) return std::string("the entry ends before its ") + what;
    const size_t stop = end == std::string::npos ? value.size() : end;
    const size_t length = stop - *at;
    if (length == 0) return std::string("the ") + what + " is empty";
    if (length > limit)
        return std::string("the ") + what + " is longer than " + std::to_string(limit) + " characters";
    *out = value.substr(*at, length);
    *at = stop + 1;
    return std::string();
}

// Names Windows gives to devices in every folder, with or without an extension.
bool IsDeviceName(const std::string& name) {
    const std::string stem = name.substr(0, name.find('.'));
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices)
        if (EqualNoCase(stem, device)) return true;
    if (stem.size() == 4 && (StartsWithNoCase(stem, "COM") || StartsWithNoCase(stem, "LPT")) && stem[3] >= '0' &&
        stem[3] <= '9')
        return true;
    return false;
}

}  // namespace

std::vector<std::string> NewsEntryNames(const char* text, bool* cut) {
    std::vector<std::string> names;
    if (cut) *cut = false;
    if (!text) return names;
    const char* line = strchr(text, '\n');
    while (line) {
        ++line;
        const char* end = strchr(line, '\n');
        if (!end) break;  // a line without its line feed is no entry
        const char* equals = static_cast<const char*>(memchr(line, '=', size_t(end - line)));
        if (equals) {
            if (names.size() == kMaxNewsEntries) {
                if (cut) *cut = true;
                break;
            }
            names.emplace_back(line, equals);
        }
        line = end;
    }
    return names;
}

std::string ParseNewsEntry(const std::string& value, NewsEntry* entry) {
    if (value.size() > kMaxEntryValue)
        return "the entry is longer than " + std::to_string(kMaxEntryValue) + " characters";
    struct Field {
        std::string NewsEntry::*member;
        size_t limit;
        const char* what;
    };
    static const Field kFields[] = {
        {&NewsEntry::url, kMaxUrl, "download URL"},
        {&NewsEntry::newsId, kMaxNewsId, "news id"},
        {&NewsEntry::fileName, kMaxFileName, "file name"},
        {&NewsEntry::content, kMaxContent, "content text"},
    };
    NewsEntry parsed;
    size_t at = 0;
    for (const Field& field : kFields) {
        const bool last = &field == &kFields[3];
        const std::string why = ReadField(value, &at, field.limit, last, field.what, &(parsed.*field.member));
        if (!why.empty()) return why;
    }
    *entry = parsed;
    return std::string();
}

bool IsChannelId(const std::string& id) {
    for (const char* channel : kChannels)
        if (id == channel) return true;
    return false;
}

bool IsBareFileName(const std::string& name) {
    if (name.empty() || name.size() > kMaxFileName || name == "." || name == "..") return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    for (unsigned char c : name)
        if (c < 32 || strchr("\\/:*?\"<>|", c)) return false;
    return !IsDeviceName(name);
}

bool IsWebUrl(const std::string& url) { return vd::IsWebUrl(url); }

bool ReplaceAgentPath(const std::string& content, const std::string& folder, std::string* out) {
    static const char kPlaceholder[] = "$AGENTPATH$";
    std::string text = content;
    const size_t at = text.find(kPlaceholder);
    if (at != std::string::npos) text.replace(at, sizeof(kPlaceholder) - 1, folder);
    if (text.size() > kMaxContent) return false;
    *out = text;
    return true;
}

bool IsFileInFolder(const std::string& path, const std::string& folder) {
    std::string base = folder;
    while (!base.empty() && base.back() == '\\') base.pop_back();
    if (base.empty() || path.size() <= base.size() + 1 || path[base.size()] != '\\') return false;
    return EqualNoCase(path.substr(0, base.size()), base) && IsBareFileName(path.substr(base.size() + 1));
}

}  // namespace vd::news
