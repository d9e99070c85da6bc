#pragma once
// The minimal tray program's window and icon: what the start probe polls.
#include "interfaces/agent_window.h"

namespace vd::bench {

constexpr char kMinimalTrayClass[] = "VdBenchMinimalTray";
// The agent's icon id, so the probe asks both programs the same question.
constexpr unsigned kTrayIconId = agent::kAgentTrayIconId;

}  // namespace vd::bench
