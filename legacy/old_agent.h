#pragma once
// Stopping the previous agent before its remains are deleted, as the
// description's [ShutDown] section asks: type 1 closes its window and waits
// for its process, type 2 asks its engine object to stop; both then stop
// its engine service ("ASEngine", Windows 2000 and XP only).

namespace vd::legacy {

void ShutDownOldAgent(const char* infPath);

}  // namespace vd::legacy
