// A stored protected value as read back from the registry: any bytes, any
// length, decoded with a size query, a short buffer and a full one.
#include <cstring>
#include <vector>

#include "support/protected_blob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> blob(data, data + size);
    uint32_t type = 0, needed = 0;
    if (vd::DecodeProtected(blob.data(), blob.size(), &type, nullptr, &needed) != 0) return 0;
    uint8_t small[8];
    uint32_t smallSize = sizeof(small);
    vd::DecodeProtected(blob.data(), blob.size(), &type, small, &smallSize);
    std::vector<uint8_t> plain(needed ? needed : 1);
    uint32_t plainSize = needed;
    vd::DecodeProtected(blob.data(), blob.size(), &type, plain.data(), &plainSize);
    return 0;
}
