#pragma once
// The name=value fields of a request: how one field is stored when added,
// and where GET fields go. Needs no Windows.
#include <string>
#include <vector>

namespace vd {

// The stored text of a field: "name=value", "name=" (no value), the value
// alone (empty name). False (nothing stored) for a null name.
bool FormatField(const char* name, const char* value, std::string* out);

// The fields joined with "&".
std::string JoinFields(const std::vector<std::string>& fields);

// A GET request's target: the path, then "?" (or "&" when the path already
// has a query part) and the field text.
std::string GetTarget(const std::string& path, const std::string& fieldText);

}  // namespace vd
