#pragma once
// MD5 message digest (RFC 1321). No heap, no platform dependency.
#include <cstddef>
#include <cstdint>

namespace vd {

class Md5 {
public:
    static constexpr size_t kDigestSize = 16;

    Md5();
    void Update(const void* data, size_t size);
    void Final(uint8_t digest[kDigestSize]);

    // One-shot digest of a buffer.
    static void Digest(const void* data, size_t size, uint8_t digest[kDigestSize]);

private:
    void Transform(const uint8_t block[64]);

    uint32_t state_[4];
    uint64_t bitCount_ = 0;
    uint8_t buffer_[64];
};

}  // namespace vd
