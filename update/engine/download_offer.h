#pragma once
// What the update window says about a download of the update manager: the
// offer to install one that waits, and the message of one that has ended or
// could not be installed. Safe from the ping thread too (window_ops.h).
#include <windows.h>

#include <string>

namespace vd {

class ResourceModule;

// Resource strings of the messages about a download.
constexpr DWORD kDownloadEndedTextId = 2038, kInstallFailedTextId = 2039;

// The name the window gives a download: the manager's display name (a
// general one when it has none) without the leading brand.
std::string ShownDownloadName(const ResourceModule& resources, const std::string& displayName);

// The action button becomes the install button (1000) under the offer.
void ShowInstallOffer(HWND window, const ResourceModule& resources, const std::string& name);

// Message `textId` about the download `name`, with the close button alone.
void ShowDownloadMessage(HWND window, const ResourceModule& resources, DWORD textId, const std::string& name);

}  // namespace vd
