/*
 * Splits package URLs into package path, entry and query, and pulls a page's title out of its HTML
 * by case-insensitive text search, with no HTML parser.
 */
#include "outside/vghtml/package_url.h"

#include <cctype>
#include <cstring>

#include "interfaces/html_host.h"
#include "support/ascii_text.h"

namespace vd::html_host {

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

bool ParsePackageUrl(const std::string& text, PackageUrl* out) {
    if (!StartsWithNoCase(text, kPackageScheme)) return false;
    const std::string rest = text.substr(strlen(kPackageScheme));
    const size_t separator = rest.find(kPackageSeparator);
    // The first separator splits the URL; a URL with none, or with one right after the scheme (an
    // empty package), is rejected.
    if (separator == std::string::npos || separator == 0) return false;
    std::string entry = rest.substr(separator + strlen(kPackageSeparator));
    std::string query;
    // Only a '?' after the separator starts the query, so one in the package path stays there;
    // *out is left untouched on every failure.
    const size_t question = entry.find('?');
    if (question != std::string::npos) {
        query = entry.substr(question + 1);
        entry.resize(question);
    }
    if (entry.empty()) return false;
    *out = {rest.substr(0, separator), entry, query};
    return true;
}

std::string PageTitle(const std::string& page) {
    const std::string lower = LowerAscii(page);
    // The search runs on a lowered copy of equal length, so positions index the original page and
    // its case is kept; the first '>' after the tag skips any attributes.
    size_t open = lower.find("<title");
    if (open == std::string::npos) return std::string();
    open = lower.find('>', open);
    if (open == std::string::npos) return std::string();
    const size_t close = lower.find("</title", open);
    if (close == std::string::npos) return std::string();
    return Trimmed(page.substr(open + 1, close - open - 1));
}

}  // namespace vd::html_host
