#pragma once
#include <string>

namespace vd::bench {

// Writes 50 application definitions and a copy of `mainDefinition` into
// `folder`, then times the agent's menu build against bare parses. Exit code.
int RunMenuBench(int rounds, const std::string& folder, const std::string& mainDefinition);

}  // namespace vd::bench
