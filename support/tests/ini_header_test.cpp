#include "support/ini_header.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/status_codes.h"

namespace {

TEST(IniValueHeader, FormatAndParseAreInverse) {
    vd::IniValueHeader header = {{'V', 'D', 'R', 'G'}, 1, 12, 4, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    uint8_t raw[vd::kIniHeaderSize];
    vd::FormatIniValueHeader(header, raw);
    EXPECT_EQ(0, memcmp(raw, "VDRG\x01\0\0\0\x0c\0\0\0\x04\0\0\0\x01\0\0\0", 20));
    const vd::IniValueHeader back = vd::ParseIniValueHeader(raw);
    EXPECT_EQ(back.length, 12u);
    EXPECT_EQ(back.type, 4u);
    EXPECT_EQ(back.isProtected, 1u);
    EXPECT_EQ(0, memcmp(back.check, header.check, 16));
}

TEST(IniValueHeader, ProtectedValueChecksDigestLengthAndMagic) {
    char text[] = "Partner Edition";
    vd::IniValueHeader header = {};
    header.type = vd::kIniTypeString;
    ASSERT_EQ(vd::kOk, vd::ProtectIniValue(header, reinterpret_cast<uint8_t*>(text), sizeof(text)));
    ASSERT_NE(0, memcmp(text, "Partner Edition", sizeof(text)));

    struct Row { const char* what; void (*spoil)(vd::IniValueHeader&, char*); uint32_t expected; };
    const Row rows[] = {
        {"intact", [](vd::IniValueHeader&, char*) {}, vd::kOk},
        {"digest", [](vd::IniValueHeader&, char* t) { t[3] ^= 1; }, vd::kErrInvalidData},
        {"length", [](vd::IniValueHeader& h, char*) { h.length += 1; }, vd::kErrInvalidData},
        {"magic", [](vd::IniValueHeader& h, char*) { h.magic[0] = 'X'; }, vd::kErrInvalidData},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        vd::IniValueHeader h = header;
        char copy[sizeof(text)];
        memcpy(copy, text, sizeof(text));
        row.spoil(h, copy);
        EXPECT_EQ(row.expected, vd::UnprotectIniValue(h, reinterpret_cast<uint8_t*>(copy), sizeof(copy)));
        if (row.expected == vd::kOk) {
            EXPECT_STREQ(copy, "Partner Edition");
        }
    }
}

}  // namespace
