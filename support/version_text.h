#pragma once
// Version texts as the suite writes them ("6,0,0,0" or "6.0.0.0") against
// the fixed file version of a version resource. Needs no Windows.
#include <cstdint>

namespace vd {

// At most 49 characters are read: four decimal numbers separated by ',' or
// '.' as the most and least significant dwords (a << 16 | b, c << 16 | d).
// False with fewer than four numbers.
bool ParseVersionQuad(const char* text, uint32_t* ms, uint32_t* ls);

}  // namespace vd
