#pragma once
// Display names of applications drop the suite's brand word.
#include <string>

namespace vd::adf {

// The name without a leading "VandrelNet" (or else "Vandrel") and at most one
// blank after it: "VandrelNet Shield" -> "Shield", "Vandrel  Shield" -> " Shield".
std::string StripBrandPrefix(const std::string& name);

}  // namespace vd::adf
