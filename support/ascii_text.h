#pragma once
// Case-blind comparisons of the ASCII letters only: the names, schemes and
// keywords the suite compares (URL schemes, device names, INI keys, package
// names) are ASCII, and the result must not depend on the user's locale or
// code page. Needs no Windows.
#include <string>
#include <string_view>

namespace vd {

bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
bool EqualNoCase(std::string_view a, std::string_view b);
// The text with its letters A to Z lowered.
std::string LowerAscii(std::string text);

}  // namespace vd
