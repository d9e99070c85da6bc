#pragma once
// Plays the alert's wave file through winmm, which is loaded on first need
// and freed when the DLL goes away. One per process; thread-safe.
#include <windows.h>

#include "support/owners.h"

namespace vd::ui {

class AlertSoundPlayer {
public:
    AlertSoundPlayer() = default;
    AlertSoundPlayer(const AlertSoundPlayer&) = delete;
    AlertSoundPlayer& operator=(const AlertSoundPlayer&) = delete;

    DWORD Load();
    DWORD Play(const char* path);
    DWORD Unload();

    static AlertSoundPlayer& Instance();

private:
    using PlaySoundFn = BOOL(WINAPI*)(LPCSTR, HMODULE, DWORD);
    DWORD LoadLocked();

    bool loaded_ = false;
    PlaySoundFn playSound_ = nullptr;
    HMODULE winmm_ = nullptr;
    CriticalSection lock_;
};

}  // namespace vd::ui
