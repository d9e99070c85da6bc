#pragma once
// The DLL's COM registration, written from a table of rows.
#include <windows.h>

namespace vd {

// S_OK, or SELFREG_E_CLASS (what was written is removed again).
HRESULT RegisterPingObject(const char* dllPath);
HRESULT UnregisterPingObject();

}  // namespace vd
