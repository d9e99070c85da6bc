#pragma once
// The news answer of the update server, read without Windows: the names of
// its news entries, one entry's four fields, and the rules a server-given
// channel id, file name and download URL must meet before they name a
// registry key, a file or a source.
#include <cstddef>
#include <string>
#include <vector>

namespace vd::news {

// Longest text of each field, and of a whole entry value.
constexpr size_t kMaxUrl = 519;
constexpr size_t kMaxNewsId = 63;
constexpr size_t kMaxFileName = 259;
constexpr size_t kMaxContent = 519;
constexpr size_t kMaxEntryValue = 4095;

// One news entry: "url CR id CR file name CR content text".
struct NewsEntry {
    std::string url;
    std::string newsId;
    std::string fileName;
    std::string content;
};

// Most entries read from one answer: each name is looked up in the whole
// answer, so a body of many short lines would otherwise cost its length
// squared. An answer carries one entry per channel of the suite.
constexpr size_t kMaxNewsEntries = 64;

// The names of the entries that follow the first line of a news answer (its
// "Status"), in order: each later line ended by a line feed, up to its "=".
// Lines without "=" name nothing. At most kMaxNewsEntries; `cut` (optional)
// tells whether more followed.
std::vector<std::string> NewsEntryNames(const char* text, bool* cut = nullptr);

// Splits an entry value into its fields. Every field must hold 1 to its limit
// characters; the content text ends at the next carriage return or at the end
// of the value. Empty on success, else why the entry is refused.
std::string ParseNewsEntry(const std::string& value, NewsEntry* entry);

// The news channels; Setup creates a key for each, and no other id is taken
// (a channel id names a registry key and a temporary file).
constexpr const char* kChannels[] = {"HUB", "KDR", "TWL", "JYN", "DAW"};
bool IsChannelId(const std::string& id);

// A name that stays inside the folder it is joined to: no separators or drive
// colon, no ".", "..", trailing dot or blank, no character Windows refuses in
// a name and no device name (CON, NUL, COM1, ...), at most 259 characters.
bool IsBareFileName(const std::string& name);

// An http: or https: URL with a host and no blank, control character, quote
// or angle bracket (the download source).
bool IsWebUrl(const std::string& url);

// The content text with its first "$AGENTPATH$" replaced by `folder`; false
// when the result would be longer than kMaxContent (nothing is cut).
bool ReplaceAgentPath(const std::string& content, const std::string& folder, std::string* out);

// True when `path` is `folder`, a backslash and a bare file name (both full
// paths, the folder compared without regard to case; a trailing backslash on
// the folder is allowed). News files lie directly in their folder.
bool IsFileInFolder(const std::string& path, const std::string& folder);

}  // namespace vd::news
