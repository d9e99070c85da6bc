#include "domain_rule.h"

#include <cstring>

namespace vd::secindex {

namespace {

// The suite's own web sites.
const char* const kTwoLabelDomains[] = {"vandrelnet.com", "vandrel.com", "vandrelnet.net"};
const char* const kThreeLabelDomains[] = {"vandrelnet.co.uk"};

template <size_t N>
bool Listed(const char* candidate, const char* const (&list)[N]) {
    for (const char* name : list)
        if (strcmp(candidate, name) == 0) return true;
    return false;
}

// The position after the n-th dot counted from the end, or null.
const char* AfterDotFromEnd(const char* host, int n) {
    for (const char* p = host + strlen(host); p > host;) {
        --p;
        if (*p == '.' && --n == 0) return p + 1;
    }
    return nullptr;
}

}  // namespace

bool HostPassesDomainRule(const char* host) {
    if (!host || !AfterDotFromEnd(host, 1)) return false;
    const char* lastTwo = AfterDotFromEnd(host, 2);
    if (Listed(lastTwo ? lastTwo : host, kTwoLabelDomains)) return true;
    const char* lastThree = AfterDotFromEnd(host, 3);
    return lastThree && Listed(lastThree, kThreeLabelDomains);
}

bool IsOldBrowserAgent(const char* userAgent) {
    const char* marker = userAgent ? strstr(userAgent, "; MSIE ") : nullptr;
    return marker && marker[7] != '\0' && marker[7] <= '3';
}

}  // namespace vd::secindex
