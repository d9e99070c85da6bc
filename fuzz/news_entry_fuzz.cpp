// The news answer of the update server, read as the news check reads it: the
// entry names after the first line, each channel's value split into its four
// fields, and the rules on the id, URL, file name and content text. What the
// rules accept must be what they promise: fields within their limits, a file
// name that stays in its folder, content that fits.
#include <cstdlib>
#include <string>
#include <utility>

#include "response_input.h"
#include "update/news/news_entry.h"

namespace {

using namespace vd::news;

const char kFolder[] = "C:\\Documents and Settings\\All Users\\Application Data\\VandrelNet\\Agent\\News";

void CheckEntry(const NewsEntry& entry) {
    const std::pair<const std::string*, size_t> fields[] = {
        {&entry.url, kMaxUrl}, {&entry.newsId, kMaxNewsId}, {&entry.fileName, kMaxFileName}, {&entry.content, kMaxContent}};
    for (const auto& field : fields) {
        if (field.first->empty() || field.first->size() > field.second || field.first->find('\r') != std::string::npos)
            abort();
    }
    if (IsBareFileName(entry.fileName)) {
        if (entry.fileName.find_first_of("\\/:") != std::string::npos) abort();
        if (!IsFileInFolder(std::string(kFolder) + "\\" + entry.fileName, kFolder)) abort();
    }
    std::string content;
    if (ReplaceAgentPath(entry.content, kFolder, &content) && content.size() > kMaxContent) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vd::InetResponse* response = ResponseOf(data, size);
    if (!response) return 0;
    for (const std::string& name : NewsEntryNames(response->text())) {
        const std::string channel = name.substr(0, 259);
        if (!IsChannelId(channel)) continue;
        size_t length = 0;
        const char* value = response->GetTagValue(channel.c_str(), &length, '\n');
        if (!value || length == 0) continue;
        NewsEntry entry;
        if (!ParseNewsEntry(std::string(value, length), &entry).empty()) continue;
        IsWebUrl(entry.url);
        CheckEntry(entry);
    }
    response->Release();
    return 0;
}
