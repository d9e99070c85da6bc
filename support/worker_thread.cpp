#include "worker_thread.h"

#include <process.h>

#include <memory>
#include <new>

namespace vd {

namespace {

unsigned __stdcall ThreadEntry(void* parameter) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
    try {
        (*body)();
    } catch (...) {
        return 1;  // the thread ends; the process goes on
    }
    return 0;
}

DWORD Launch(std::function<void()> body, Handle* handle, DWORD* id) {
    auto* owned = new (std::nothrow) std::function<void()>();
    if (!owned) return ERROR_NOT_ENOUGH_MEMORY;
    *owned = std::move(body);
    unsigned threadId = 0;
    const uintptr_t thread = _beginthreadex(nullptr, 0, ThreadEntry, owned, 0, &threadId);
    if (!thread) {
        delete owned;
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    handle->reset(reinterpret_cast<HANDLE>(thread));
    if (id) *id = threadId;
    return 0;
}

}  // namespace

DWORD WorkerThread::Start(std::function<void()> body) {
    if (handle_) return ERROR_ALREADY_EXISTS;
    return Launch(std::move(body), &handle_, &id_);
}

bool WorkerThread::Join(DWORD timeoutMs) const {
    return !handle_ || WaitForSingleObject(handle_.get(), timeoutMs) == WAIT_OBJECT_0;
}

DWORD StartDetachedThread(std::function<void()> body) {
    Handle handle;
    return Launch(std::move(body), &handle, nullptr);
}

}  // namespace vd
