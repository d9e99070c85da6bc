#include "legacy/version_outcome.h"

#include "support/version_text.h"

namespace vd::legacy {

VersionOutcome CompareWithMinimum(const FileVersionFacts& file, const char* minimum) {
    if (!file.exists) return VersionOutcome::kMissing;
    uint32_t minimumMS = 0, minimumLS = 0;
    if (!file.hasVersion || !ParseVersionQuad(minimum, &minimumMS, &minimumLS)) return VersionOutcome::kUnreadable;
    const uint64_t version = (uint64_t(file.versionMS) << 32) | file.versionLS;
    const uint64_t least = (uint64_t(minimumMS) << 32) | minimumLS;
    return version < least ? VersionOutcome::kBelow : VersionOutcome::kAtLeast;
}

}  // namespace vd::legacy
