#pragma once
// The objects a page declares with <object id="..." classid="clsid:{...}">,
// created as a page host creates them: in-process, asked to be safe for
// scripting, and handed a client site that names the page's address. Pages
// the host reads from its own packages ("vdp://") are the host's content: their
// site also offers the trusted-container service. What the object then
// allows is its own decision (for the security index, its site lock).
#include <windows.h>
#include <oaidl.h>

#include <string>

namespace vd::html {

// The object's scripting interface, sited on the page at `pageUrl`; null
// with `problem` set when it cannot be created or is not safe for scripting.
IDispatch* CreatePageObject(const CLSID& classId, const std::string& pageUrl, std::string* problem);

}  // namespace vd::html
