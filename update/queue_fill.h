#pragma once
// What one update run checks: the built-in news and alert checks (schedule
// mode), each installed application's definition ("App\*.adf" beside the
// agent), and the suite's own definition.
#include <string>

#include "update/update_queue.h"

namespace vd {

// The agent's folder: its COM class's server file without the file name;
// empty when the class is not registered.
std::string AgentDirectory();
std::string SuiteDefinitionPath(const std::string& agentDirectory);

// Fills the queue as a ping run does and gives the agent's folder back
// (empty: nothing queued). *suiteQueued is set when the suite's definition
// went in for both priorities (no application installed).
std::string QueueUpdates(UpdateQueue& queue, bool scheduleMode, bool* suiteQueued);

}  // namespace vd
