#pragma once
// The fixed file version of a file's version resource.
#include <windows.h>

#include <cstdint>

namespace vd {

// The root block's file version as its most and least significant dwords;
// false when the file has no version resource (or cannot be read).
bool ReadFixedFileVersion(const char* path, uint32_t* versionMS, uint32_t* versionLS);

}  // namespace vd
