#pragma once
// Paths read from the suite's registry tree, which every local user can
// write: a file named there is read only when it lies on a fixed local drive,
// never on a share or removable medium.
namespace vd {

// True when `path` is a full path ("X:\...") whose drive is a fixed disk.
bool IsFixedDrivePath(const char* path);

}  // namespace vd
