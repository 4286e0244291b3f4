// The built-in 5 x 7 font: 40 glyphs of one byte a pixel (1 ink, 0 none),
// 7 rows of 5, row-major. Only "a" to "z", "0" to "9", ".", "!", "?" and
// "'" have one; every other byte value (the space, capitals, other marks,
// control bytes, 80h and above) has none.
#pragma once

#include <cstdint>

namespace bobtrail {

inline constexpr int16_t GLYPH_WIDTH = 5;
inline constexpr int16_t GLYPH_HEIGHT = 7;
inline constexpr int GLYPH_COUNT = 40;

// The 35 bytes of the glyph of `character`, or null when it has none.
const uint8_t* FindGlyph(uint8_t character);

}  // namespace bobtrail
