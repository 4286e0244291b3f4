/*
 * Chooses the depth from the colour count and packs rows from pixels held one byte each, with no
 * gap between rows.
 */
#include "png/indexed_layout.h"

#include <cstring>

namespace platform {

IndexedLayout IndexedLayoutOf(const Picture& picture) {
  // Rounded up for odd widths: 5 pixels take (5 + 1) / 2 = 3 bytes.
  if (picture.colors <= 16) return {4, 16, (size_t(picture.width) + 1) / 2};
  return {8, 256, size_t(picture.width)};
}

void PackIndexedRow(const Picture& picture, const IndexedLayout& layout, int y, uint8_t* out) {
  const uint8_t* row = picture.pixels.data() + size_t(y) * size_t(picture.width);
  if (layout.bit_depth == 8) {
    std::memcpy(out, row, size_t(picture.width));
    return;
  }
  // Indices 1, 2, 3 become 0x12, 0x30.
  for (int x = 0; x < picture.width; x += 2) {
    const uint8_t left = row[x] & 15, right = x + 1 < picture.width ? row[x + 1] & 15 : 0;
    *out++ = uint8_t(left << 4 | right);
  }
}

}  // namespace platform
