/*
 * Turns a string into one PutBlock call for each byte that has a glyph.
 */
#include "bobtrail/write_text.h"

#include <cstring>

#include "bobtrail/glyph_set.h"
#include "bobtrail/put_block.h"

namespace bobtrail {

void WriteText(const char* text, int16_t x, int16_t y, int16_t mode) {
  const auto length = uint16_t(std::strlen(text));
  for (uint16_t i = 0; i < length; ++i) {
    const uint8_t* glyph = FindGlyph(uint8_t(text[i]));
    if (!glyph) continue;
    // Placed by index: with x = 10, i = 2 gives column 22, even after skipped bytes.
    PutBlock(glyph, GLYPH_WIDTH, GLYPH_HEIGHT, int16_t(x + CELL_WIDTH * i), y, mode);
  }
}

}  // namespace bobtrail
