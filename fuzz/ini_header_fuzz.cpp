// A protected INI value: its 36-byte header and stored bytes, both from the
// file and so from whoever wrote it.
#include <vector>

#include "support/ini_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < vd::kIniHeaderSize) return 0;
    const vd::IniValueHeader header = vd::ParseIniValueHeader(data);
    std::vector<uint8_t> stored(data + vd::kIniHeaderSize, data + size);
    vd::UnprotectIniValue(header, stored.empty() ? nullptr : stored.data(), uint32_t(stored.size()));
    return 0;
}
