#include "alert_sound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/testing/testkit.h"
#include "interfaces/vduilib.h"

namespace {

// A tenth of a second of silence, 8-bit mono PCM.
std::string WriteWave() {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + "vdui_sound_test.wav";
    const unsigned rate = 8000, samples = 800;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return "";
    auto u32 = [&](unsigned v) { fwrite(&v, 4, 1, f); };
    auto u16 = [&](unsigned short v) { fwrite(&v, 2, 1, f); };
    fwrite("RIFF", 1, 4, f); u32(36 + samples); fwrite("WAVEfmt ", 1, 8, f);
    u32(16); u16(1); u16(1); u32(rate); u32(rate); u16(1); u16(8);
    fwrite("data", 1, 4, f); u32(samples);
    for (unsigned i = 0; i < samples; ++i) fputc(128, f);
    fclose(f);
    return path;
}

TEST(AlertSoundPlayer, LoadsOnceAndRefusesWhatItCannotPlay) {
    vd::ui::AlertSoundPlayer player;
    EXPECT_EQ(DWORD(VDUI_SOUND_NOT_LOADED), player.Unload());
    EXPECT_EQ(0u, player.Load());
    EXPECT_EQ(DWORD(VDUI_SOUND_ALREADY_LOADED), player.Load());
    struct Row { const char* path; DWORD expected; };
    const Row rows[] = {
        {nullptr, ERROR_INVALID_PARAMETER},
        {"", ERROR_INVALID_PARAMETER},
        {"C:\\no\\such\\file.wav", VDUI_SOUND_NO_FILE},
        {"C:\\windows", VDUI_SOUND_NO_FILE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path ? row.path : "(null)");
        EXPECT_EQ(row.expected, player.Play(row.path));
    }
    EXPECT_EQ(0u, player.Unload());
    EXPECT_EQ(DWORD(VDUI_SOUND_NOT_LOADED), player.Unload());
}

TEST(AlertSoundPlayer, PlaysAWaveFileLoadingWinmmOnFirstUse) {
    std::string wave = WriteWave();
    ASSERT_FALSE(wave.empty());
    vd::ui::AlertSoundPlayer player;
    EXPECT_EQ(0u, player.Play(wave.c_str()));  // needs an audio device: the test prefix has ALSA's null one
    EXPECT_EQ(DWORD(VDUI_SOUND_ALREADY_LOADED), player.Load());
    EXPECT_EQ(0u, player.Unload());
    DeleteFileA(wave.c_str());
}

}  // namespace
