#pragma once
// Which page hosts may use the security index: the suite's own web sites.
// Needs no Windows.

namespace vd::secindex {

// True when the host's last two labels are one of the suite's two-label
// domains, or (with at least three dots) its last three labels one of the
// three-label country-suffix domains. Case-sensitive, exact.
bool HostPassesDomainRule(const char* host);
// A user agent naming a browser older than version 4 ("; MSIE " and a digit up to 3).
bool IsOldBrowserAgent(const char* userAgent);

}  // namespace vd::secindex
