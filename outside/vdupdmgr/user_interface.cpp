// VdUpdUI.exe: the update manager's own window. The suite only checks that it
// is present beside the manager; the stand-in opens nothing and ends.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
