#pragma once

namespace vd::bench {

// `count` WinINet POSTs of an update check body to the loopback server on
// `port`, each on its own session as the engine opens one per check. Exit code.
int RunBarePosts(unsigned port, int count);

}  // namespace vd::bench
