// The text writer: draws a zero-terminated string with the built-in 5 x 7
// font, each glyph through PutBlock in the caller's block mode.
//
// Every character takes a cell 6 pixels wide and 7 tall; the glyph covers
// the left 5 columns and the sixth is never written. A byte without a glyph
// leaves its cell as it was, and the characters after it still move on by 6
// pixels each. There is no line break and no clipping of its own.
#pragma once

#include <cstdint>

namespace bobtrail {

inline constexpr int16_t CELL_WIDTH = 6;

// (x, y) is the top-left corner of the first character cell.
void WriteText(const char* text, int16_t x, int16_t y, int16_t mode);

}  // namespace bobtrail
