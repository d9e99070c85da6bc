#pragma once
// How a program file compares with the minimum version of an application's
// current generation. Needs no Windows.
#include <cstdint>

namespace vd::legacy {

enum class VersionOutcome {
    kMissing,     // the file does not exist
    kUnreadable,  // it has no version resource, or the minimum does not parse
    kBelow,
    kAtLeast,
};

struct FileVersionFacts {
    bool exists = false;
    bool hasVersion = false;
    uint32_t versionMS = 0;
    uint32_t versionLS = 0;
};

// `minimum` is "a,b,c,d" or "a.b.c.d"; versions compare as (MS, LS), unsigned.
VersionOutcome CompareWithMinimum(const FileVersionFacts& file, const char* minimum);

}  // namespace vd::legacy
