#include "request_deadline.h"

#include "support/settings.h"

namespace vd {

DWORD ClampRequestDeadline(DWORD seconds) {
    if (seconds < kRequestDeadlineMin) return kRequestDeadlineMin;
    if (seconds > kRequestDeadlineMax) return kRequestDeadlineMax;
    return seconds;
}

DWORD RequestDeadlineSeconds() {
    DWORD seconds = kRequestDeadlineDefault;
    if (ReadAgentProtectedDword("Update", "RequestDeadline", &seconds) != ERROR_SUCCESS)
        return kRequestDeadlineDefault;
    return ClampRequestDeadline(seconds);
}

namespace {

// Manual-reset: once set, it stays set for the rest of the process.
HANDLE AbortEvent() {
    static const Handle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    return event.get();
}

}  // namespace

void AbortRunningRequests() {
    if (HANDLE event = AbortEvent()) SetEvent(event);
}

RequestDeadline::RequestDeadline(HINTERNET request, DWORD milliseconds)
    : request_(request), milliseconds_(milliseconds), started_(GetTickCount()),
      stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    // Without a watchdog the reads still notice the deadline between pieces.
    if (stop_) watchdog_.Start([this] { Watch(); });
}

void RequestDeadline::Watch() {
    const HANDLE abort = AbortEvent();
    const HANDLE events[] = {stop_.get(), abort};
    if (WaitForMultipleObjects(abort ? 2 : 1, events, FALSE, milliseconds_) != WAIT_OBJECT_0) {
        InternetCloseHandle(request_);
        InterlockedExchange(&closed_, 1);
    }
}

bool RequestDeadline::Passed() const { return GetTickCount() - started_ >= milliseconds_; }

bool RequestDeadline::Stop() {
    if (watchdog_.started() && !stopped_) {
        SetEvent(stop_.get());
        // Closing a handle returns at once; the wait decides who owns it.
        watchdog_.Join(INFINITE);
        stopped_ = true;
    }
    return closed_ != 0;
}

}  // namespace vd
