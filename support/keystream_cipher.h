#pragma once
// The keystream cipher of protected values: an RC4 key schedule and output
// step, a feedback byte chained through every plain byte, and n rounds of
// XOR-then-add with keystream bytes. One object enciphers or deciphers one
// value; the cipher text depends on all earlier bytes of that value.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vd {

// Key strings of the suite's protected formats (the characters as written,
// braces included, no terminating zero).
inline constexpr char kRegistryValueKey[] = "{3B7F21D4-6A58-4c0e-8D12-F0A9C4E5B6D7}";
inline constexpr char kIniValueKey[] = "{5B0E9C31-A4F7-4d2b-8C60-E3F1B7A92D48}";
// Used when a caller gives no key.
inline constexpr char kDefaultCipherKey[] = "{A1D5E8F2-3C47-4b9a-9E6D-2B8C0F1A5E73}";

class KeystreamCipher {
public:
    KeystreamCipher(const char* key, size_t keyLength, int rounds);
    KeystreamCipher(const KeystreamCipher&) = delete;
    KeystreamCipher& operator=(const KeystreamCipher&) = delete;

    // Each returns false when the object could not be set up (round-key
    // buffers for more than five rounds could not be allocated). In and out
    // may be the same buffer.
    bool Encipher(const uint8_t* in, uint8_t* out, size_t size);
    bool Decipher(const uint8_t* in, uint8_t* out, size_t size);

private:
    static constexpr int kInlineRounds = 5;

    uint8_t Next();

    bool initialized_ = false;
    uint8_t s_[256];
    uint8_t i_ = 0, j_ = 0;
    int rounds_;
    uint8_t inlineX_[kInlineRounds], inlineA_[kInlineRounds];
    std::unique_ptr<uint8_t[]> heapX_, heapA_;
    uint8_t* x_ = inlineX_;
    uint8_t* a_ = inlineA_;
    uint8_t feedback_ = 0;
};

}  // namespace vd
