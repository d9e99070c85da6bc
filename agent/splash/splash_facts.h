#pragma once
// What the built-in splash shows for each application, read from the machine.
#include <windows.h>

#include <string>

#include "app_state.h"
#include "splash_rows.h"
#include "support/owners.h"
#include "support/resource_module.h"

namespace vd::agent::splash {

RowFacts GatherRowFacts(int row, const LegacyLibrary& legacy);

// The application's own picture for the state, else the built-in one; null
// when neither loads.
GdiObject LoadRowPicture(int row, const RowPlan& plan, const ResourceModule& resources);

// The status line of a row ("" when the plan has none), at most capacity - 1
// characters.
std::string RowStatusLine(int row, const RowPlan& plan, const ResourceModule& resources, size_t capacity);

}  // namespace vd::agent::splash
