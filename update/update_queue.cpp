#include "update_queue.h"

#include <cstring>

#include "support/owners.h"

namespace vd {

std::string LoweredFullPath(const char* path) {
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(path, sizeof(full), full, nullptr);
    // Too long a result (n is then the size it needs) leaves the buffer unwritten.
    if (n == 0 || n >= sizeof(full)) lstrcpynA(full, path, sizeof(full));
    CharLowerA(full);
    return full;
}

UpdateQueue::UpdateQueue(Config& config) : config_(config) {}

UpdateQueue::~UpdateQueue() {
    Clear();
}

bool UpdateQueue::Holds(const std::string& source, const char* tag) {
    CriticalSectionLock lock(lock_);
    for (const auto& handler : handlers_)
        if (_stricmp(handler->source().c_str(), source.c_str()) == 0 && strcmp(handler->Name(), tag) == 0) return true;
    return false;
}

void UpdateQueue::Append(CHandler* handler) {
    CriticalSectionLock lock(lock_);
    handlers_.emplace_back(handler);
}

int UpdateQueue::AddFromDefinition(const char* path, int priority) {
    adf::Definition definition;
    if (FAILED(adf::LoadDefinition(path, &definition))) return -1;
    definition.path = LoweredFullPath(path);
    return CHandler::CreateHandlersWithPriority(definition, *this, priority) > 0 ? int(handlers_.size()) - 1 : -1;
}

int UpdateQueue::AddItem(const char* source) {
    if (!source) return -1;
    CriticalSectionLock lock(lock_);
    if (strchr(source, '.')) return AddFromDefinition(source, -1);
    CHandler* handler = CHandler::CreateBuiltIn(source, config_);
    if (!handler) return -1;
    if (Holds(handler->source(), handler->Name())) {
        delete handler;
        return -1;
    }
    handlers_.emplace_back(handler);
    return int(handlers_.size()) - 1;
}

int UpdateQueue::AddItemWithPriority(const char* adfPath, int priority) {
    if (!adfPath || priority < 0) return -1;
    CriticalSectionLock lock(lock_);
    return AddFromDefinition(adfPath, priority);
}

int UpdateQueue::Count(int priority) {
    CriticalSectionLock lock(lock_);
    int count = 0;
    for (const auto& handler : handlers_) count += handler->priority() == priority;
    return count;
}

DWORD UpdateQueue::ProcessNext(int priority, char* displayName, size_t size) {
    CriticalSectionLock lock(lock_);
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
        CHandler& handler = **it;
        if (handler.priority() != priority) continue;
        DWORD result = UPDATE_ERROR;
        if (!handler.source().empty()) result = handler.Run();
        if (displayName && size) lstrcpynA(displayName, handler.DisplayName().c_str(), int(size));
        handlers_.erase(it);
        return result;
    }
    return UPDATE_ERROR;
}

void UpdateQueue::Clear() {
    CriticalSectionLock lock(lock_);
    handlers_.clear();
}

}  // namespace vd
