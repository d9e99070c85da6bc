#pragma once
// The start-up check that the suite's required files and COM classes are in
// place; each missing one is logged to the agent's result log.
#include "support/result_log.h"

namespace vd::agent {

// 0 when every component is present, 1 otherwise (the first missing one is
// logged as "Missing Component: '...'").
int CheckComponents(ResultLog& log);

}  // namespace vd::agent
