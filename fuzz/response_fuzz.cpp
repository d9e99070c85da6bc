// The update server's answer as the engine reads it: tags found only at line
// starts, values copied into the engine's buffer sizes, names read in turn.
#include <initializer_list>

#include "response_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vd::InetResponse* response = ResponseOf(data, size);
    if (!response) return 0;
    char value[2084];
    for (const char* tag : {"Status", "AlertStatus", "BkgndUpdUrl", "Version", "NewsStatus", "="})
        for (size_t capacity : {size_t(1), size_t(50), sizeof(value)}) response->GetTag(tag, value, capacity, '\n');
    char name[260];
    while (response->ReadName(name, sizeof(name))) {
    }
    response->Release();
    return 0;
}
