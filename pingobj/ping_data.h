#pragma once
// What the suite sends when it is checked for updates: one "file=version"
// line per component of the suite, the installed build, and an empty line.
#include <string>

namespace vd {

constexpr size_t kPingDataMax = 2047;

// The file version "%u,%u,%u,%u" of a file's version resource; empty when the
// file has none (or does not exist).
std::string FileVersionText(const std::string& path);

// The lines, cut to kPingDataMax characters. moduleDir ends with a backslash.
std::string BuildPingData(const std::string& moduleDir);

}  // namespace vd
