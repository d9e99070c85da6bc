#pragma once
#include <string>

namespace vd::bench {

// Start-to-icon time and working set of a program whose window has the class
// `windowClass`, ended by `stopCommand` ("-": WM_CLOSE to its window),
// against the minimal tray program: `rounds` alternating rounds after one
// warm-up pair. The figures are named "<name> start to icon" and "<name>
// working set". Exit code.
int RunStartProbe(int rounds, const std::string& name, const std::string& windowClass, const std::string& command,
                  const std::string& stopCommand, const std::string& minimalCommand);

}  // namespace vd::bench
