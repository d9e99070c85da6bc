#pragma once
// The overall deadline of one HTTP request: a server that answers slowly,
// or drips its body a byte at a time, must not hold a check for as long as
// it likes. A watchdog thread closes the request handle when the deadline
// passes, which ends any WinINet call blocked on it.
#include <windows.h>
#include <wininet.h>

#include "support/owners.h"
#include "support/worker_thread.h"

namespace vd {

// "RequestDeadline" (protected DWORD, seconds) under the Update key;
// 60 when absent, held between 3 and 600.
constexpr DWORD kRequestDeadlineDefault = 60;
constexpr DWORD kRequestDeadlineMin = 3;
constexpr DWORD kRequestDeadlineMax = 600;
DWORD ClampRequestDeadline(DWORD seconds);
DWORD RequestDeadlineSeconds();

// Closes every request still running and every one started later in this
// process, which ends any WinINet call blocked on them: the engine's
// teardown must not wait for a server.
void AbortRunningRequests();

class RequestDeadline {
public:
    RequestDeadline(HINTERNET request, DWORD milliseconds);
    RequestDeadline(const RequestDeadline&) = delete;
    RequestDeadline& operator=(const RequestDeadline&) = delete;
    ~RequestDeadline() { Stop(); }

    // The deadline's time is over (whether or not the watchdog acted yet).
    bool Passed() const;
    // Ends the watch. True when the watchdog closed the request handle:
    // the caller must then not close it again.
    bool Stop();

private:
    void Watch();

    HINTERNET request_;
    DWORD milliseconds_;
    DWORD started_;
    Handle stop_;
    WorkerThread watchdog_;
    bool stopped_ = false;
    volatile LONG closed_ = 0;
};

}  // namespace vd
