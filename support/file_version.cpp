#include "support/file_version.h"

#include <vector>

namespace vd {

bool ReadFixedFileVersion(const char* path, uint32_t* versionMS, uint32_t* versionLS) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (!size) return false;
    std::vector<BYTE> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (!GetFileVersionInfoA(path, 0, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed ||
        fixedSize < sizeof(VS_FIXEDFILEINFO))
        return false;
    *versionMS = fixed->dwFileVersionMS;
    *versionLS = fixed->dwFileVersionLS;
    return true;
}

}  // namespace vd
