#pragma once
// The dashboard's reach into the security index (VdScIndx.dll): the object
// is created in-process and opened as a trusted container opens it (host
// names carrying the container key), then asked for scores by name through
// its dispatch interface.
#include <windows.h>
#include <oaidl.h>

#include <memory>
#include <string>

#include "support/owners.h"

namespace vd::dash {

class SecurityIndexLink {
public:
    explicit SecurityIndexLink(ComPtr<IDispatch> index) : index_(std::move(index)) {}
    // The score of "kdr", "twl", "jyn" or "gxe", or the overall index for an
    // empty id; false when the index has no score to give.
    bool Score(const std::string& appId, LONG* score) const;

private:
    ComPtr<IDispatch> index_;
};

// Null when the security index cannot be created or refuses the container.
std::unique_ptr<SecurityIndexLink> OpenSecurityIndex();

}  // namespace vd::dash
