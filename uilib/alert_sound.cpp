#include "alert_sound.h"

#include <mmsystem.h>

#include <string>

#include "support/owners.h"
#include "interfaces/vduilib.h"

namespace vd::ui {
namespace {

HMODULE LoadFromFolder(UINT (WINAPI* folderOf)(LPSTR, UINT)) {
    char dir[MAX_PATH];
    UINT n = folderOf(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    std::string path = std::string(dir) + "\\winmm.dll";
    return LoadLibraryA(path.c_str());
}

bool IsPlayableFile(const char* path) {
    WIN32_FIND_DATAA data;
    FindHandle find(FindFirstFileA(path, &data));
    return find && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

AlertSoundPlayer& AlertSoundPlayer::Instance() {
    static AlertSoundPlayer player;
    return player;
}

DWORD AlertSoundPlayer::LoadLocked() {
    if (loaded_) return VDUI_SOUND_ALREADY_LOADED;
    HMODULE winmm = LoadFromFolder(GetSystemDirectoryA);
    if (!winmm) winmm = LoadFromFolder(GetWindowsDirectoryA);
    if (!winmm) return VDUI_SOUND_NO_WINMM;
    auto play = reinterpret_cast<PlaySoundFn>(
        reinterpret_cast<void*>(GetProcAddress(winmm, "PlaySoundA")));
    if (!play) {
        FreeLibrary(winmm);
        return VDUI_SOUND_NO_PLAYSOUND;
    }
    winmm_ = winmm;
    playSound_ = play;
    loaded_ = true;
    return 0;
}

DWORD AlertSoundPlayer::Load() {
    CriticalSectionLock hold(lock_);
    return LoadLocked();
}

DWORD AlertSoundPlayer::Play(const char* path) {
    if (!path || !*path) return ERROR_INVALID_PARAMETER;
    CriticalSectionLock hold(lock_);
    if (!loaded_) {
        DWORD error = LoadLocked();
        if (error) return error;
    }
    if (!IsPlayableFile(path)) return VDUI_SOUND_NO_FILE;
    if (!playSound_) return VDUI_SOUND_NO_PLAYSOUND;
    return playSound_(path, nullptr, SND_FILENAME | SND_ASYNC) ? 0 : VDUI_SOUND_PLAY_FAILED;
}

DWORD AlertSoundPlayer::Unload() {
    CriticalSectionLock hold(lock_);
    if (!loaded_) return VDUI_SOUND_NOT_LOADED;
    // An asynchronous sound still playing runs winmm code on its own thread:
    // stop it (this waits for that thread) before winmm goes away.
    if (playSound_) playSound_(nullptr, nullptr, 0);
    FreeLibrary(winmm_);
    winmm_ = nullptr;
    playSound_ = nullptr;
    loaded_ = false;
    return 0;
}

}  // namespace vd::ui
