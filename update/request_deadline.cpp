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

RequestDeadline::RequestDeadline(HINTERNET request, DWORD milliseconds)
    : request_(request), milliseconds_(milliseconds), started_(GetTickCount()),
      stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    // Without a watchdog the reads still notice the deadline between pieces.
    if (stop_) thread_.reset(CreateThread(nullptr, 0, Watch, this, 0, nullptr));
}

DWORD WINAPI RequestDeadline::Watch(void* self) {
    auto* deadline = static_cast<RequestDeadline*>(self);
    if (WaitForSingleObject(deadline->stop_.get(), deadline->milliseconds_) == WAIT_TIMEOUT) {
        InternetCloseHandle(deadline->request_);
        InterlockedExchange(&deadline->closed_, 1);
    }
    return 0;
}

bool RequestDeadline::Passed() const { return GetTickCount() - started_ >= milliseconds_; }

bool RequestDeadline::Stop() {
    if (thread_) {
        SetEvent(stop_.get());
        // Closing a handle returns at once; the wait decides who owns it.
        WaitForSingleObject(thread_.get(), INFINITE);
        thread_.reset();
    }
    return closed_ != 0;
}

}  // namespace vd
