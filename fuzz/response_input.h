#pragma once
// A fuzz input as the update server's answer: the engine hands the reader a
// zero-terminated copy of the body it received.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "inet_response.h"

// The reader over a copy of `data`, or null when out of memory.
inline vd::InetResponse* ResponseOf(const uint8_t* data, size_t size) {
    char* text = static_cast<char*>(malloc(size + 1));
    if (!text) return nullptr;
    memcpy(text, data, size);
    text[size] = '\0';
    vd::InetResponse* response = nullptr;
    return vd::InetResponse::Create(text, &response) == 0 ? response : nullptr;
}
