#pragma once
// A response body of the update server, shared by reference count: a list
// of name=value entries, each ended by a separator (a line feed). Needs no
// Windows; the log line of a misplaced tag goes to the sink given at creation.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vd {

using ResponseLogSink = void (*)(const char* line);

class InetResponse {
public:
    // Takes ownership of `text` (malloc'd; freed with free). 0, or 14 when
    // the object cannot be allocated (the text is then freed).
    static uint32_t Create(char* text, InetResponse** out, ResponseLogSink sink = nullptr);

    long AddRef();
    long Release();

    // Copies the value of `name` into buffer: 1 when it has 1 to size-1
    // characters, else 0 with the buffer unchanged.
    int GetTag(const char* name, char* buffer, size_t size, char separator) const;
    // The value of `name` (a pointer into the text) and its length, or null.
    const char* GetTagValue(const char* name, size_t* length, char separator) const;
    // The text from the read position up to the next "=" (cut to the buffer),
    // moving the read position to that "="; 0 at the end of the text.
    int ReadName(char* buffer, size_t size);

    const char* text() const { return text_; }

private:
    InetResponse(char* text, ResponseLogSink sink) : text_(text), sink_(sink) {}
    ~InetResponse();

    std::atomic<long> refs_{1};
    char* text_;
    uint32_t readPosition_ = 0;
    ResponseLogSink sink_;
};

}  // namespace vd
