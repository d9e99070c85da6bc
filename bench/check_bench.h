#pragma once
#include <string>
#include <vector>

namespace vd::bench {

// Update checks of `definitions` against as many bare POSTs to the loopback
// server on `port`, with and without one probe serving a round's checks.
// The definitions name the ping object's class; exit code.
int RunCheckBench(int rounds, unsigned port, const std::vector<std::string>& definitions);

}  // namespace vd::bench
