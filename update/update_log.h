#pragma once
// The update engine's lines in "Update\ResultLog".
namespace vd {

void UpdateLogLine(const char* text);
void UpdateLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vd
