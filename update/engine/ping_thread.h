#pragma once
// The server ping thread's run (CServerPing::_ServerPingThreadProc calls it).
namespace vd {

class CServerPing;

void RunPing(CServerPing& ping);

}  // namespace vd
