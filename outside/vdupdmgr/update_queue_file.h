#pragma once
// The update manager's queue as kept in its file: a first line "next=N"
// (the number of the next item) and one line per item, fields separated by
// tabs: id, state, application id, definition path, download URL.
// Platform-free.
#include <string>
#include <vector>

namespace vd::update_manager {

struct QueueItem {
    std::string id;
    long state = 0;
    std::string appId;
    std::string adfPath;
    std::string url;
};

struct Queue {
    unsigned long next = 1;
    std::vector<QueueItem> items;

    QueueItem* Find(const std::string& id);
};

// Lines that do not parse are dropped (a damaged line loses one item, not the queue).
Queue ParseQueue(const std::string& text);
std::string FormatQueue(const Queue& queue);

// A field may be stored when it holds no tab, line break or other control character.
bool StorableField(const std::string& text);

}  // namespace vd::update_manager
