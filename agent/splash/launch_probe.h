#pragma once
// Launch lines on this machine: the file checks behind NormalizeLaunchLine,
// and starting an accepted line.
#include <string>

#include "launch_line.h"

namespace vd::agent::splash {

class SystemLaunchProbe : public LaunchProbe {
public:
    // Trusted code (support/trusted_paths.h).
    bool IsTrustedCode(const std::string& path) override;
    // Maps the DLL without running its entry point or resolving its imports.
    bool ExportsEntry(const std::string& dll, const std::string& entry) override;
    // "rundll32.exe" of the Windows folder, else of the system folder.
    std::string DllRunner() override;
};

// Starts the line when NormalizeLaunchLine accepts it (no wait, handles
// closed): kAccepted when the process was created, else why not.
LaunchVerdict RunLaunchLine(const std::string& line);

}  // namespace vd::agent::splash
