#include "outside/vdupdmgr/update_queue_file.h"

#include <cstdlib>
#include <sstream>

namespace vd::update_manager {

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

bool ParseNumber(const std::string& text, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    *out = strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

}  // namespace

QueueItem* Queue::Find(const std::string& id) {
    for (QueueItem& item : items)
        if (item.id == id) return &item;
    return nullptr;
}

bool StorableField(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20) return false;
    return true;
}

Queue ParseQueue(const std::string& text) {
    Queue queue;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        long number = 0;
        if (line.compare(0, 5, "next=") == 0) {
            if (ParseNumber(line.substr(5), &number) && number > 0) queue.next = static_cast<unsigned long>(number);
            continue;
        }
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() != 5 || fields[0].empty() || !ParseNumber(fields[1], &number)) continue;
        queue.items.push_back({fields[0], number, fields[2], fields[3], fields[4]});
    }
    return queue;
}

std::string FormatQueue(const Queue& queue) {
    std::string text = "next=" + std::to_string(queue.next) + "\r\n";
    for (const QueueItem& item : queue.items)
        text += item.id + "\t" + std::to_string(item.state) + "\t" + item.appId + "\t" + item.adfPath + "\t" +
                item.url + "\r\n";
    return text;
}

}  // namespace vd::update_manager
