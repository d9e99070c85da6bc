#include "links.h"

#include "support/ascii_text.h"

#include <cctype>

namespace vd::actions {

const char kMakerHomePage[] = "http://www.vandrelnet.com/";

namespace {

}  // namespace

bool IsRegistryLink(const std::string& text) { return text.find("$REG$") != std::string::npos; }

bool ParseRegistryLink(const std::string& text, RegistryLink* out) {
    if (text.find("KEY") == std::string::npos) return false;
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    const size_t colon = text.find(':', equals + 1);
    if (colon == std::string::npos) return false;
    const std::string rest = text.substr(colon + 1);
    size_t word = rest.find("OBFSENTRY");
    const bool isProtected = word != std::string::npos;
    if (!isProtected) word = rest.find("NAME");
    if (word == std::string::npos) return false;
    const size_t nameEquals = rest.find('=', word);
    if (nameEquals == std::string::npos) return false;
    out->keyPath = text.substr(equals + 1, colon - equals - 1);
    out->valueName = rest.substr(nameEquals + 1);
    out->protectedValue = isProtected;
    return true;
}

bool IsOpenableLink(const std::string& link) {
    for (unsigned char c : link) {
        if (c < 0x20) return false;  // no line breaks or controls smuggled to the shell
    }
    return StartsWithNoCase(link, "http://") || StartsWithNoCase(link, "https://") ||
           StartsWithNoCase(link, "mailto:");
}

bool ParseHandlerStartRequest(const std::string& request, HandlerStartRequest* out) {
    const size_t open = request.find('{');
    if (open == std::string::npos) return false;
    const size_t close = request.find('}', open);
    if (close == std::string::npos) return false;
    out->classId = request.substr(open, close - open + 1);
    out->arguments = request.substr(close + 1);
    return true;
}

}  // namespace vd::actions
