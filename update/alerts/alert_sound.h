#pragma once
// The chime an alert window plays: a wave file beside the program, named
// under "Alert" (or the default name), taken out of the resource module's
// package when it is missing.
#include <windows.h>

#include <string>

#include "update/engine/presentation.h"

namespace vd::alerts {

enum class AlertSound { Security, Update };

// The wave file's full path; empty when the sound is switched off or no
// file can be had.
std::string AlertSoundFile(const PresentationContext& context, AlertSound sound);

// Copies the package entry `name` to the package's folder through the HTML
// dialog host. 0, 87 for an empty package or a name that is not a bare file
// name, 2 without the package file, else the host's HRESULT.
DWORD VDP_ExtractFile(const std::string& package, const std::string& name);

// A bare file name ending in ".wav": no folder, drive or stream, not "." or "..".
bool IsBareWaveName(const std::string& name);

}  // namespace vd::alerts
