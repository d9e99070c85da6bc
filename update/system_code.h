#pragma once
// The operating-system code every check sends as "OS", for the running system.
namespace vd {

// OperatingSystemCode (update_rules.h) of what GetVersionEx reports; 0 when
// the call fails.
unsigned CurrentOperatingSystemCode();

}  // namespace vd
