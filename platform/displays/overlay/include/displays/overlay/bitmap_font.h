// The on-screen display's font: our own glyphs for printable ASCII, five
// pixels wide and nine high (seven above the baseline, two below it),
// written out as rows of '#' and '.' in glyph_rows.inc.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 9;
// A character's cell: the glyph, a column of space after it, and two rows
// of space below it, so lines of text never touch.
inline constexpr int kCellWidth = kGlyphWidth + 1;
inline constexpr int kCellHeight = kGlyphHeight + 2;

// One row of a glyph: bit 4 is its leftmost pixel, bit 0 its rightmost.
using GlyphRows = std::array<uint8_t, kGlyphHeight>;

// The glyph of `c`; a hollow box for a character the font does not have
// (anything outside ' ' to '~').
const GlyphRows& GlyphOf(char c);

// True when the font has a glyph of its own for `c`.
bool HasGlyph(char c);

}  // namespace platform
