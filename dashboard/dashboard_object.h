#pragma once
// The dashboard's scripting object (IVdDashboard), handed to the page as
// "VDDASHBOARD". It reads the registry once, when it is created, and answers
// from memory; scripts reach it through the standard dispatch object built
// from the type library embedded in the program.
#include <windows.h>
#include <oaidl.h>

#include <functional>

#include "interfaces/dashboard_window.h"
#include "vddash.h"

namespace vd::dash {

// How the object asks the program to run a command (ShowUpdateUI).
using CommandPoster = std::function<void(const DashboardCommand&)>;

// Creates the object. `typeLibraryPath` is the file whose type library
// resource 1 describes IVdDashboard (the program itself). Errors: 24577 out
// of memory, 1 type library or dispatch object unavailable, 24578 no
// IVdDashboard.
DWORD CreateDashboardObject(const char* typeLibraryPath, CommandPoster poster, IVdDashboard** out);

}  // namespace vd::dash
