#pragma once
// Where the suite's applications are installed when their own registry
// values do not say.
#include <string>

namespace vd {

// The shell's Program Files folder, else the ProgramFilesDir value of
// HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion"; "" when neither is had.
std::string ProgramFilesFolder();

// The anti-spam application's program "Mailbane.exe": in the folder of its
// plain REG_SZ "Install Dir" (HKLM "SOFTWARE\VandrelNet\Mailbane"), else in
// "<Program Files>\VandrelNet\Mailbane", else in the fixed short folder
// "c:\progra~1\vandrelnet\mailba~1".
std::string AntiSpamProgramFile();

}  // namespace vd
