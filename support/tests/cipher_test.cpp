#include "support/keystream_cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr size_t kKeyLength = sizeof(vd::kRegistryValueKey) - 1;

std::vector<uint8_t> Encipher(const std::vector<uint8_t>& plain, int rounds) {
    vd::KeystreamCipher cipher(vd::kRegistryValueKey, kKeyLength, rounds);
    std::vector<uint8_t> out(plain.size());
    EXPECT_TRUE(cipher.Encipher(plain.data(), out.data(), plain.size()));
    return out;
}

std::vector<uint8_t> Decipher(const std::vector<uint8_t>& text, int rounds) {
    vd::KeystreamCipher cipher(vd::kRegistryValueKey, kKeyLength, rounds);
    std::vector<uint8_t> out(text.size());
    EXPECT_TRUE(cipher.Decipher(text.data(), out.data(), text.size()));
    return out;
}

// Every value of the byte at several positions, under one, three and (heap
// round keys) seven rounds: deciphering gives the plain bytes back.
TEST(KeystreamCipher, DecipherInvertsEncipherForEveryByteValue) {
    for (int rounds : {1, 3, 7}) {
        for (size_t position : {0u, 1u, 17u, 63u}) {
            for (int value = 0; value < 256; ++value) {
                std::vector<uint8_t> plain(64, 0x5a);
                plain[position] = uint8_t(value);
                ASSERT_EQ(Decipher(Encipher(plain, rounds), rounds), plain)
                    << "rounds " << rounds << " position " << position << " value " << value;
            }
        }
    }
}

TEST(KeystreamCipher, KeystreamRestartsPerValueAndChainsThroughEarlierBytes) {
    const std::vector<uint8_t> a = {'s', 'h', 'a', 'r', 'e', 'd', '1'};
    const std::vector<uint8_t> b = {'s', 'h', 'a', 'r', 'e', 'd', '2', '!'};
    EXPECT_EQ(Encipher(a, 1), Encipher(a, 1));
    const auto ca = Encipher(a, 1), cb = Encipher(b, 1);
    EXPECT_TRUE(std::equal(ca.begin(), ca.begin() + 6, cb.begin()));
    EXPECT_NE(ca[6], cb[6]);
    EXPECT_NE(Encipher(a, 1), Encipher(a, 3));
}

TEST(KeystreamCipher, EmptyKeyUsesTheDefaultKey) {
    const uint8_t plain[4] = {1, 2, 3, 4};
    uint8_t viaEmpty[4], viaDefault[4];
    vd::KeystreamCipher empty("", 0, 1);
    vd::KeystreamCipher explicitDefault(vd::kDefaultCipherKey, strlen(vd::kDefaultCipherKey), 1);
    ASSERT_TRUE(empty.Encipher(plain, viaEmpty, 4));
    ASSERT_TRUE(explicitDefault.Encipher(plain, viaDefault, 4));
    EXPECT_EQ(0, memcmp(viaEmpty, viaDefault, 4));
}

}  // namespace
