#pragma once
// Worker threads: one way to start them, with every exception caught at the
// thread's entry (nothing may cross it), and a bounded join.
#include <windows.h>

#include <functional>
#include <utility>

#include "owners.h"

namespace vd {

class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(WorkerThread&&) noexcept = default;
    WorkerThread& operator=(WorkerThread&&) noexcept = default;

    // Runs `body` on a new thread. 0 or the Win32 error (the body is not run).
    DWORD Start(std::function<void()> body);
    // Waits at most `timeoutMs` for the thread to end; true when it has (or
    // none was started).
    bool Join(DWORD timeoutMs) const;
    bool started() const { return bool(handle_); }
    HANDLE handle() const { return handle_.get(); }
    DWORD id() const { return id_; }

private:
    Handle handle_;
    DWORD id_ = 0;
};

// Starts a thread that nobody joins: its body keeps what it needs alive by
// itself (for example the program's module lock). 0 or the Win32 error.
DWORD StartDetachedThread(std::function<void()> body);

}  // namespace vd
