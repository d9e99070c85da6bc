#pragma once
// The growing buffer a response body is read into: 20480-byte steps, room
// kept for the terminating zero, and a ceiling so that a server cannot make
// the client grow without limit. Needs no Windows.
#include <cstddef>
#include <cstdint>

namespace vd {

constexpr size_t kBodyStep = 20480;
constexpr size_t kBodyLimit = 4u << 20;          // bodies above 4 MiB are refused
constexpr uint32_t kErrBodyTooLarge = 223;       // ERROR_FILE_TOO_LARGE

// The buffer size needed before appending `piece` bytes at `offset` into a
// buffer of `capacity` bytes: unchanged while capacity - offset - 2 >= piece,
// else the next multiple of the step above offset + piece.
size_t NextBodyCapacity(size_t capacity, size_t offset, size_t piece);

class BodyBuffer {
public:
    // The C run time's realloc, or a stand-in that tests make fail.
    using Reallocate = void* (*)(void* block, size_t size);
    explicit BodyBuffer(Reallocate reallocate = nullptr);
    BodyBuffer(const BodyBuffer&) = delete;
    BodyBuffer& operator=(const BodyBuffer&) = delete;
    ~BodyBuffer();

    // 0, kErrOutOfMemory (14), or kErrBodyTooLarge.
    uint32_t Append(const char* piece, size_t size);
    // The zero-terminated body, allocated with malloc, for the caller to free;
    // null when no memory.
    char* Finish();

    size_t capacity() const { return capacity_; }
    size_t size() const { return size_; }

private:
    Reallocate reallocate_;
    char* data_ = nullptr;
    size_t capacity_ = 0;
    size_t size_ = 0;
};

}  // namespace vd
