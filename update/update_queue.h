#pragma once
// The list of handlers one ping-thread run works through, with priorities.
// Every operation holds the queue's lock for its whole duration (a
// handler's Run included).
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "handlers.h"

#include "support/owners.h"

namespace vd {

// The handlers' source: a definition file's full path in lower case, at most
// 259 characters; the path as given (cut) when it has no full form that fits.
std::string LoweredFullPath(const char* path);

class UpdateQueue {
public:
    explicit UpdateQueue(Config& config);
    ~UpdateQueue();
    UpdateQueue(const UpdateQueue&) = delete;
    UpdateQueue& operator=(const UpdateQueue&) = delete;

    // A source with "." is a definition file: each handler it defines is
    // added; otherwise the built-in handler of that tag. The index of the
    // last handler when something was added, else -1. COM must be initialized.
    int AddItem(const char* source);
    // As AddItem for a definition file, only the handler types of `priority`.
    int AddItemWithPriority(const char* adfPath, int priority);
    int Count(int priority);
    // Runs, removes and destroys the first handler of the priority; its
    // result, or UPDATE_ERROR when there is none (or its source is empty).
    DWORD ProcessNext(int priority, char* displayName, size_t size);
    void Clear();

    // For CHandler::CreateHandlersWithPriority.
    bool Holds(const std::string& source, const char* tag);
    void Append(CHandler* handler);
    Config& config() { return config_; }

private:
    int AddFromDefinition(const char* path, int priority);

    Config& config_;
    CriticalSection lock_;
    std::vector<std::unique_ptr<CHandler>> handlers_;
};

}  // namespace vd
