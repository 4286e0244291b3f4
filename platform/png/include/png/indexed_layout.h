// How a picture's palette indices are laid out in an indexed-colour PNG,
// decided in one place for every writer.
//
// A picture of up to 16 colours is stored with 4 bits a pixel and a
// 16-entry palette, a 256-colour one with 8 bits and all 256 entries, so
// that a reader gets back exactly the indices the display memory held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/display.h"

namespace platform {

struct IndexedLayout {
  int bit_depth;        // 4 or 8
  int palette_entries;  // 16 or 256
  size_t row_bytes;     // one packed row, without the PNG filter byte
};

IndexedLayout IndexedLayoutOf(const Picture& picture);

// Writes row `y` of `picture`, packed as `layout` says, into the
// layout.row_bytes bytes at `out`. At 4 bits two pixels share a byte, the
// left one in the high half; each index is taken modulo 16, and an odd
// row ends in a low half of 0.
void PackIndexedRow(const Picture& picture, const IndexedLayout& layout, int y, uint8_t* out);

}  // namespace platform
