#include "support/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Hex(const uint8_t* digest) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < vd::Md5::kDigestSize; ++i) {
        snprintf(two, sizeof(two), "%02x", digest[i]);
        out += two;
    }
    return out;
}

TEST(Md5, Rfc1321TestSuite) {
    struct Row { const char* input; const char* digest; };
    const Row rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        uint8_t digest[vd::Md5::kDigestSize];
        vd::Md5::Digest(row.input, strlen(row.input), digest);
        EXPECT_EQ(Hex(digest), row.digest);
    }
}

TEST(Md5, PiecewiseUpdatesMatchOneShot) {
    const std::string text(200, 'x');
    uint8_t whole[vd::Md5::kDigestSize];
    vd::Md5::Digest(text.data(), text.size(), whole);
    for (size_t split : {1u, 55u, 56u, 63u, 64u, 65u, 128u}) {
        SCOPED_TRACE(split);
        vd::Md5 md5;
        md5.Update(text.data(), split);
        md5.Update(text.data() + split, text.size() - split);
        uint8_t pieces[vd::Md5::kDigestSize];
        md5.Final(pieces);
        EXPECT_EQ(Hex(pieces), Hex(whole));
    }
}

}  // namespace
