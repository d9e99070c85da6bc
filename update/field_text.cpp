#include "field_text.h"

namespace vd {

bool FormatField(const char* name, const char* value, std::string* out) {
    if (!name) return false;
    if (!*name) {
        *out = value ? value : "";
        return true;
    }
    *out = std::string(name) + "=" + (value ? value : "");
    return true;
}

std::string JoinFields(const std::vector<std::string>& fields) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) text += "&";
        text += fields[i];
    }
    return text;
}

std::string GetTarget(const std::string& path, const std::string& fieldText) {
    return path + (path.find('?') == std::string::npos ? "?" : "&") + fieldText;
}

}  // namespace vd
