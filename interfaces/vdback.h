#pragma once
// The legacy library "vdback.dll", loaded by the agent from its own folder
// and bound by export name.
#include <windows.h>

namespace vd {

constexpr char kLegacyLibraryName[] = "vdback.dll";

// Removes what the previous generation of the agent left behind (its
// uninstall entry and program groups). 1 when the embedded uninstall
// description was accepted and run, else 0.
constexpr char kUninstallAgentExport[] = "DHUninstallAgent";
using DHUninstallAgentFn = int(WINAPI*)();

// 1 when the application of `kind` is installed, else 0: 1 antivirus (KDR),
// 2 firewall (TWL), 3 privacy (JYN), 4 anti-spam (GXE); other kinds give 0.
constexpr char kGetAppVersionExport[] = "DHGetAppVersion";
using DHGetAppVersionFn = int(WINAPI*)(unsigned kind);

}  // namespace vd
