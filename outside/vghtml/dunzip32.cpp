// dunzip32.dll: the HTML host's archive library. The stand-in host reads
// package files itself; this module only has to be present beside it, where
// the dashboard's start-up looks for it.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
