#pragma once

namespace vd::bench {

// One WinINet POST of an update check body to the loopback server on `port`,
// on a session of its own (the engine opens one per check).
bool BarePost(unsigned port);

// `count` WinINet POSTs of an update check body to the loopback server on
// `port`, each on its own session as the engine opens one per check. Exit code.
int RunBarePosts(unsigned port, int count);

}  // namespace vd::bench
