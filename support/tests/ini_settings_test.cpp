#include "support/ini_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/ini_header.h"

namespace {

class IniSettings : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[MAX_PATH];
        GetTempPathA(sizeof(dir), dir);
        path_ = std::string(dir) + "vd_ini_test.ini";
        DeleteFileA(path_.c_str());
    }
    void TearDown() override { DeleteFileA(path_.c_str()); }

    void WriteValue(const char* key, uint32_t type, bool protect, const void* value, uint32_t size) {
        std::string stored(static_cast<const char*>(value), size);
        vd::IniValueHeader header = {{'V', 'D', 'R', 'G'}, 1, size, type, 0, {}};
        if (protect) {
            ASSERT_EQ(0u, vd::ProtectIniValue(header, reinterpret_cast<uint8_t*>(&stored[0]), size));
        }
        uint8_t raw[vd::kIniHeaderSize];
        vd::FormatIniValueHeader(header, raw);
        const std::string headerKey = std::string("_") + key;
        ASSERT_TRUE(WritePrivateProfileStructA("Custom", headerKey.c_str(), raw, sizeof(raw), path_.c_str()));
        if (protect || (type != vd::kIniTypeString && type != vd::kIniTypeNumber))
            ASSERT_TRUE(WritePrivateProfileStructA("Custom", key, &stored[0], size, path_.c_str()));
        else
            ASSERT_TRUE(WritePrivateProfileStringA("Custom", key, stored.c_str(), path_.c_str()));
    }

    std::string path_;
};

TEST_F(IniSettings, ReadsProtectedPlainAndUnheadedValues) {
    const char edition[] = "Partner Edition";
    WriteValue("Edition", vd::kIniTypeString, true, edition, sizeof(edition));
    const DWORD one = 1;
    WriteValue("ShowNews", vd::kIniTypeNumber, true, &one, sizeof(one));
    WriteValue("Count", vd::kIniTypeNumber, false, "42", 3);
    const BYTE blob[5] = {9, 8, 7, 6, 5};
    WriteValue("Blob", 3, false, blob, sizeof(blob));
    WritePrivateProfileStringA("Custom", "Bare", "just text", path_.c_str());

    vd::IniSettingsFile file(path_.c_str(), "Custom");
    struct Row { const char* key; DWORD type; DWORD isProtected; const void* expected; DWORD size; };
    const LONG fortyTwo = 42;
    const Row rows[] = {
        {"Edition", 1, 1, edition, sizeof(edition)},
        {"ShowNews", 4, 1, &one, sizeof(one)},
        {"Count", 4, 0, &fortyTwo, sizeof(fortyTwo)},
        {"Blob", 3, 0, blob, sizeof(blob)},
        {"Bare", 1, 0, "just text", 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        char data[64] = {};
        DWORD size = sizeof(data), type = 0, isProtected = 7;
        if (strcmp(row.key, "Count") == 0 || strcmp(row.key, "Blob") == 0) size = row.size;
        ASSERT_EQ(0u, file.Read(row.key, &type, data, &size, &isProtected));
        EXPECT_EQ(type, row.type);
        EXPECT_EQ(isProtected, row.isProtected);
        EXPECT_EQ(0, memcmp(data, row.expected, row.size));
    }
}

TEST_F(IniSettings, SizeQueriesSmallBuffersAndTampering) {
    const char text[] = "0123456789";
    WriteValue("Text", vd::kIniTypeString, true, text, sizeof(text));
    vd::IniSettingsFile file(path_.c_str(), "Custom");
    DWORD size = 0;
    EXPECT_EQ(0u, file.Read("Text", nullptr, nullptr, &size, nullptr));
    EXPECT_EQ(size, sizeof(text));
    EXPECT_EQ(0u, file.Read("Absent", nullptr, nullptr, &size, nullptr));
    EXPECT_EQ(size, 5120u);
    char small[4];
    size = sizeof(small);
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), file.Read("Text", nullptr, small, &size, nullptr));

    // Change one stored byte of the protected value: its check value no longer matches.
    char stored[sizeof(text)];
    ASSERT_TRUE(GetPrivateProfileStructA("Custom", "Text", stored, sizeof(stored), path_.c_str()));
    stored[2] ^= 0x10;
    ASSERT_TRUE(WritePrivateProfileStructA("Custom", "Text", stored, sizeof(stored), path_.c_str()));
    char data[32];
    size = sizeof(data);
    EXPECT_EQ(DWORD(ERROR_INVALID_DATA), file.Read("Text", nullptr, data, &size, nullptr));
}

}  // namespace
