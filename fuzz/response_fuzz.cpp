// The update server's answer as the engine reads it: tags found only at line
// starts, values copied into the engine's buffer sizes, names read in turn.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "inet_response.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* text = static_cast<char*>(malloc(size + 1));
    if (!text) return 0;
    memcpy(text, data, size);
    text[size] = '\0';
    vd::InetResponse* response = nullptr;
    if (vd::InetResponse::Create(text, &response) != 0) return 0;
    char value[2084];
    for (const char* tag : {"Status", "AlertStatus", "BkgndUpdUrl", "Version", "NewsStatus", "="})
        for (size_t capacity : {size_t(1), size_t(50), sizeof(value)}) response->GetTag(tag, value, capacity, '\n');
    char name[260];
    while (response->ReadName(name, sizeof(name))) {
    }
    response->Release();
    return 0;
}
