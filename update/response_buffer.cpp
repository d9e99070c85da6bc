/*
 * Collects a response body piece by piece into one block grown through the reallocate function,
 * and hands it over zero-terminated. NextBodyCapacity decides each growth, Append enforces the
 * ceiling, and Finish transfers ownership of the block and resets the buffer.
 */
#include "response_buffer.h"

#include <cstdlib>
#include <cstring>

#include "support/status_codes.h"

namespace vd {

size_t NextBodyCapacity(size_t capacity, size_t offset, size_t piece) {
    // Signed: with fewer than 2 bytes left the room is negative, not huge.
    const long long room = (long long)capacity - (long long)offset - 2;
    if (room >= (long long)piece) return capacity;
    // Example: capacity 20480, offset 20470 and piece 10 leave room 8, so the result is (20480 /
    // 20480 + 1) * 20480 = 40960.
    return ((offset + piece) / kBodyStep + 1) * kBodyStep;
}

BodyBuffer::BodyBuffer(Reallocate reallocate) : reallocate_(reallocate ? reallocate : realloc) {}

BodyBuffer::~BodyBuffer() { free(data_); }

uint32_t BodyBuffer::Append(const char* piece, size_t size) {
    if (!data_) {
        data_ = static_cast<char*>(reallocate_(nullptr, kBodyStep));
        if (!data_) return kErrOutOfMemory;
        capacity_ = kBodyStep;
    }
    if (size_ + size > kBodyLimit) return kErrBodyTooLarge;
    const size_t needed = NextBodyCapacity(capacity_, size_, size);
    if (needed != capacity_) {
        char* grown = static_cast<char*>(reallocate_(data_, needed));
        if (!grown) return kErrOutOfMemory;
        data_ = grown;
        capacity_ = needed;
    }
    memcpy(data_ + size_, piece, size);
    size_ += size;
    return 0;
}

char* BodyBuffer::Finish() {
    // An empty body still gets a first block here, so Finish answers "" rather than null.
    if (!data_ && Append("", 0) != 0) return nullptr;
    data_[size_] = '\0';
    char* body = data_;
    data_ = nullptr;
    capacity_ = size_ = 0;
    return body;
}

}  // namespace vd
