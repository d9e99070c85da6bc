#include "inet_response.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vd {

uint32_t InetResponse::Create(char* text, InetResponse** out, ResponseLogSink sink) {
    *out = new (std::nothrow) InetResponse(text, sink);
    if (*out) return 0;
    free(text);
    return 14;  // ERROR_OUTOFMEMORY
}

InetResponse::~InetResponse() { free(text_); }

long InetResponse::AddRef() { return ++refs_; }

long InetResponse::Release() {
    const long left = --refs_;
    if (left == 0) delete this;
    return left;
}

const char* InetResponse::GetTagValue(const char* name, size_t* length, char separator) const {
    if (!text_ || !name || !*name) return nullptr;
    const size_t nameLength = strlen(name);
    for (const char* at = strstr(text_, name); at; at = strstr(at + nameLength, name)) {
        if (at == text_ || at[-1] == separator) {
            if (at[nameLength] != '=') return nullptr;
            const char* value = at + nameLength + 1;
            const char* end = strchr(value, separator);
            if (!end) return nullptr;
            if (length) *length = size_t(end - value);
            return value;
        }
        if (sink_) {
            char line[512];
            snprintf(line, sizeof(line),
                     "ERROR! Alert tag '%s' not found or previous response tag's line break was missing.  "
                     "Verify + Chr(10) appended.",
                     name);
            sink_(line);
        }
    }
    return nullptr;
}

int InetResponse::GetTag(const char* name, char* buffer, size_t size, char separator) const {
    size_t length = 0;
    const char* value = GetTagValue(name, &length, separator);
    if (!value || length < 1 || length >= size) return 0;
    memcpy(buffer, value, length);
    buffer[length] = '\0';
    return 1;
}

int InetResponse::ReadName(char* buffer, size_t size) {
    if (!text_ || size == 0) return 0;
    const char* from = text_ + readPosition_;
    if (*from == '=') ++from;  // past the "=" the previous read stopped at
    const char* equals = strchr(from, '=');
    if (!equals) return 0;
    size_t length = size_t(equals - from);
    if (length >= size) length = size - 1;
    memcpy(buffer, from, length);
    buffer[length] = '\0';
    readPosition_ = uint32_t(equals - text_);
    return 1;
}

}  // namespace vd
