#pragma once
// Asking an accessible object about one of its children, as clients do.
#include <windows.h>
#include <oleacc.h>

#include <string>

namespace vd::testing {

// The child id `id` (CHILDID_SELF for the object itself) as clients pass it.
inline VARIANT Child(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// A name or description the tests compare with their ASCII texts.
inline std::string Ascii(BSTR text) {
    std::string out;
    for (UINT i = 0; text && i < SysStringLen(text); ++i) out += static_cast<char>(text[i]);
    return out;
}

}  // namespace vd::testing
