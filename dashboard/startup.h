#pragma once
// The dashboard's start-up steps before its window runs: handing the command
// to a running dashboard, the component check and the page configuration
// read from the page package.
#include <windows.h>

#include <string>

#include "dashboard/command_line.h"
#include "interfaces/dashboard_window.h"

namespace vd::dash {

// Finds the running dashboard's window (polling for a few seconds: it may
// still be starting) and sends it the command with a time limit. True when
// it was delivered and accepted.
bool ForwardToRunningDashboard(const DashboardCommand& command);

// The files and classes the dashboard needs (program folder in short form).
// False when one is missing.
bool CheckComponents(const std::string& programDir, bool hideDash);

// Reads the dashboard page's window description from the package's
// "Config.ini" entry, extracted by the HTML host to a temporary file of its
// own name. False on any failure.
bool ReadPageConfig(const std::string& programDir, PageWindowInfo* info);

}  // namespace vd::dash
