#pragma once
// The dashboard's use of the suite's HTML dialog host (vghtml.exe): a host
// object per page window, and a fresh one to take an entry out of a package.
#include <windows.h>

#include <functional>
#include <string>

#include "support/owners.h"
#include "vghtml.h"

namespace vd::dash {

// The page package of the program folder and its entries.
constexpr char kPagePackage[] = "bnui.dll";
constexpr char kDashboardPage[] = "VdDash.htm";
constexpr char kPageConfig[] = "Config.ini";

// Creates a host object (in-process or local server) and makes its first
// call, both again when the host it reached was ending: an ending host's
// class object is still handed out, so the creation can succeed and the
// first call fail.
HRESULT CreateHtmlHost(ComPtr<IVgHtmlHost>* host, const std::function<HRESULT(IVgHtmlHost*)>& firstCall);

// Copies `entry` of the package file to `destination` through a fresh host
// object; S_OK only when the host reports success.
HRESULT ExtractPackageEntry(const std::string& package, const char* entry, const std::string& destination);

// "vdp://<program folder>\bnui.dll::<page>?AppId=<word>".
std::string PageUrl(const std::string& programDir, const char* page, const char* appWord);

}  // namespace vd::dash
