#pragma once
// The controllers of the dashboard's commands: 4000 the page, 4001 the
// update options.
#include <memory>

#include "dashboard/dashboard_app.h"

namespace vd::dash {

std::unique_ptr<CommandController> MakeDashboardController(DashboardApp& app, LONG command);

}  // namespace vd::dash
