#include "support/version_text.h"

#include <cstdio>
#include <cstdlib>

namespace vd {

bool ParseVersionQuad(const char* text, uint32_t* ms, uint32_t* ls) {
    if (!text) return false;
    char copy[50];
    snprintf(copy, sizeof(copy), "%s", text);
    unsigned long parts[4];
    size_t count = 0;
    for (char* token = copy; count < 4;) {
        char* end = token;
        parts[count++] = strtoul(token, &end, 10);
        if (*end != ',' && *end != '.') break;
        token = end + 1;
    }
    if (count < 4) return false;
    *ms = uint32_t(parts[0] << 16 | (parts[1] & 0xFFFF));
    *ls = uint32_t(parts[2] << 16 | (parts[3] & 0xFFFF));
    return true;
}

}  // namespace vd
