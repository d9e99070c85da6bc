#include "keystream_cipher.h"

#include <cstring>
#include <new>
#include <utility>

namespace vd {


KeystreamCipher::KeystreamCipher(const char* key, size_t keyLength, int rounds)
    : rounds_(rounds > 1 ? rounds : 1) {
    if (!key || !keyLength) {
        key = kDefaultCipherKey;
        keyLength = sizeof(kDefaultCipherKey) - 1;
    }
    if (rounds_ > kInlineRounds) {
        heapX_.reset(new (std::nothrow) uint8_t[rounds_]);
        heapA_.reset(new (std::nothrow) uint8_t[rounds_]);
        if (!heapX_ || !heapA_) return;
        x_ = heapX_.get();
        a_ = heapA_.get();
    }
    for (int x = 0; x < 256; ++x) s_[x] = uint8_t(x);
    uint8_t j = 0;
    size_t k = 0;
    for (int x = 0; x < 256; ++x) {
        j = uint8_t(j + s_[x] + uint8_t(key[k]));
        std::swap(s_[x], s_[j]);
        k = (k + 1) % keyLength;
    }
    i_ = j_ = 0;
    feedback_ = Next();
    initialized_ = true;
}

uint8_t KeystreamCipher::Next() {
    i_ = uint8_t(i_ + 1);
    j_ = uint8_t(j_ + s_[i_]);
    std::swap(s_[i_], s_[j_]);
    return s_[uint8_t(s_[i_] + s_[j_])];
}

bool KeystreamCipher::Encipher(const uint8_t* in, uint8_t* out, size_t size) {
    if (!initialized_) return false;
    for (size_t pos = 0; pos < size; ++pos) {
        feedback_ ^= in[pos];
        uint8_t t = feedback_;
        for (int r = 0; r < rounds_; ++r) {
            t ^= Next();
            t = uint8_t(t + Next());
        }
        out[pos] = t;
    }
    return true;
}

bool KeystreamCipher::Decipher(const uint8_t* in, uint8_t* out, size_t size) {
    if (!initialized_) return false;
    for (size_t pos = 0; pos < size; ++pos) {
        for (int r = 0; r < rounds_; ++r) {
            x_[r] = Next();
            a_[r] = Next();
        }
        uint8_t t = in[pos];
        for (int r = rounds_ - 1; r >= 1; --r) t = uint8_t(t - a_[r]) ^ x_[r];
        const uint8_t plain = feedback_ ^ x_[0] ^ uint8_t(t - a_[0]);
        feedback_ ^= plain;
        out[pos] = plain;
    }
    return true;
}

}  // namespace vd
