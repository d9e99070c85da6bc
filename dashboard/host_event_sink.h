#pragma once
// Hears the end of a page window from the HTML host and tells the main
// window, through its queue, which controller's page it was.
#include "dashboard/dashboard_app.h"
#include "vghtml.h"

namespace vd::dash {

// A sink with one reference, or null without memory.
IVgHtmlHostEvents* CreateHostEventSink(DashboardApp& app, LONG command);

}  // namespace vd::dash
