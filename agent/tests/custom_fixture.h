/*
 * Provides a registry fixture whose static helpers write protected agent settings, per-application
 * customization keys, scratch files in %TEMP%, and INI values with their headers. Tests write
 * their inputs through these helpers and then call the code under test. Teardown deletes the INI
 * file before running the base fixture's own teardown.
 */
#pragma once
// Registry and INI fixtures for the customization and application-state tests.
#include <windows.h>

#include <string>

#include "support/ini_header.h"
#include "support/testing/registry_fixture.h"
#include "support/settings.h"

namespace vd::agent::testing {

class CustomizationTest : public vd::testing::SuiteRegistryTest {
protected:
    void TearDown() override {
        DeleteFileA(IniPath().c_str());
        SuiteRegistryTest::TearDown();
    }

    // ASSERT_EQ inside a helper returns only from the helper, so the calling test goes on after a
    // failed write.
    static void WriteNumber(const char* sub, const char* name, DWORD value) {
        ASSERT_EQ(WriteAgentProtected(sub, name, REG_DWORD, &value, sizeof(value)), ERROR_SUCCESS);
    }
    static void WriteString(const char* sub, const char* name, const char* value) {
        ASSERT_EQ(WriteAgentProtected(sub, name, REG_SZ, value, static_cast<DWORD>(strlen(value) + 1)),
                  ERROR_SUCCESS);
    }
    // A Marker value makes the application's key exist without any Custom values.
    static void CreateAppKey(const char* app) {
        const std::string sub = std::string("Apps\\") + app;
        WriteNumber(sub.c_str(), "Marker", 1);
    }
    // Writes the version and id pair under Apps\<app>\Custom.
    static void SetAppCustom(const char* app, DWORD version, const char* customId) {
        const std::string sub = std::string("Apps\\") + app + "\\Custom";
        WriteNumber(sub.c_str(), "CustomVersion", version);
        WriteString(sub.c_str(), "CustomID", customId);
    }

    // A file in %TEMP% with `text` (none written for empty text); the folder for an empty name.
    static std::string Scratch(const char* name, const char* text = "") {
        char temp[MAX_PATH];
        GetTempPathA(sizeof(temp), temp);
        std::string path = std::string(temp) + "vd-custom";
        CreateDirectoryA(path.c_str(), nullptr);
        // An empty name returns the folder and creates no file.
        if (!*name) return path;
        path += std::string("\\") + name;
        // CREATE_ALWAYS truncates an existing file, so after the write it holds exactly `text`.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
        CloseHandle(file);
        return path;
    }

    static std::string IniPath() { return Scratch("") + "\\custom.ini"; }
    // Names the INI file as the news channel's content file.
    static void UseIniFile() { WriteString("SecurityNews\\OEM", "Content_File", IniPath().c_str()); }

    // Stores a value as a pair: a binary header under "_<key>" and the value itself under `key`.
    static void WriteIni(const char* section, const char* key, uint32_t type, bool protect, const char* text) {
        std::string stored = text;
        uint32_t size = static_cast<uint32_t>(stored.size() + 1);
        // A protected number is stored as its four DWORD bytes, not as text; "1" becomes 4 bytes
        // with size 4. Any other value keeps its text, with size strlen plus one.
        if (type == kIniTypeNumber && protect) {
            const DWORD number = static_cast<DWORD>(atol(text));
            stored.assign(reinterpret_cast<const char*>(&number), sizeof(number));
            size = sizeof(number);
        }
        // The header's size is the stored length, which includes the null for text.
        IniValueHeader header = {{'V', 'D', 'R', 'G'}, 1, size, type, 0, {}};
        if (protect) {
            // Protection changes the stored bytes in place before the header is formatted.
            ASSERT_EQ(ProtectIniValue(header, reinterpret_cast<uint8_t*>(&stored[0]), size), 0u);
        }
        uint8_t raw[kIniHeaderSize];
        FormatIniValueHeader(header, raw);
        const std::string headerKey = std::string("_") + key;
        const std::string path = IniPath();
        ASSERT_TRUE(WritePrivateProfileStructA(section, headerKey.c_str(), raw, sizeof(raw), path.c_str()));
        // Protected data is written as a struct, which Windows saves as hex with a checksum; plain
        // data is written as the original text.
        const BOOL written = protect ? WritePrivateProfileStructA(section, key, &stored[0], size, path.c_str())
                                     : WritePrivateProfileStringA(section, key, text, path.c_str());
        ASSERT_TRUE(written);
    }
};

}  // namespace vd::agent::testing
