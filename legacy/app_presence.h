#pragma once
// Whether each of the suite's applications is on the machine, looked for
// where the application's own installers put it: registered classes,
// install folders and program files with their versions.

namespace vd::legacy {

// 1 antivirus (KDR), 2 firewall (TWL), 3 privacy (JYN), 4 anti-spam (GXE);
// any other kind is never present.
bool IsApplicationPresent(unsigned kind);

}  // namespace vd::legacy
