// Choosing the symbol and the two colours that show one cell's 8 x 8
// pixels best, from the block and line symbols (see cell_symbols.h).
//
// PickTwoColours keeps a cell's two colours exactly, for pictures of few
// colours, such as a wireframe's: a line stays in its own colour
// however little of the cell it covers. Its symbol is the one, in either
// polarity, whose bright part lies closest to where the brighter colour is:
// bright where the cell is dark counts three times as much as dark where it
// is bright (the resampling widened lines to keep them, and a wireframe
// drawn as thin as it is looks like one, not like a mat of blocks), and the
// pixels that still differ once both shapes are widened by a pixel each way
// count half as much as a missed one, so that of two symbols that miss
// equally the one nearer the line wins. A cell that holds the brighter colour at all never comes out
// in the darker alone: a one-pixel line crossing it stays visible, as the
// resampling that kept it wanted.
//
// PickManyColours, for soft gradients and small text in many colours,
// gives the symbol that leaves the least squared error with each side in
// the mean colour of the pixels it covers, worked out from each colour's
// pixels by counting bits. A cell that holds any other colour than its mean
// is never flat then: every symbol that parts it unevenly does better.
#pragma once

#include <cstdint>

namespace platform::terminal {

struct CellPick {
  uint32_t symbol = ' ';
  uint32_t fg = 0, bg = 0;  // 0xRRGGBB; a space's fg is its bg
  // The symbol that inks the pixels `symbol` leaves, 0 when there is none:
  // it shows the same with fg and bg swapped.
  uint32_t complement = 0;
  friend bool operator==(const CellPick&, const CellPick&) = default;
};

// The symbol for a cell of two colours with the brighter one where
// `bright_pixels` (bit y * 8 + x) is set, neither none nor all: it depends
// on that shape alone.
struct ShapePick {
  uint32_t symbol = ' ';
  uint32_t complement = 0;
  bool bright_on_ink = false;  // else the dark colour is the foreground
};
ShapePick PickTwoColourShape(uint64_t bright_pixels);

// The cell has `bright` where `bright_pixels` is set, and `dark` elsewhere.
CellPick PickTwoColours(uint64_t bright_pixels, uint32_t bright, uint32_t dark);
CellPick WithColours(const ShapePick& shape, uint32_t bright, uint32_t dark);

// The cell has colour `colours[k]` (0xRRGGBB) on pixels `where[k]`, for
// `count` colours whose pixels together fill the cell.
CellPick PickManyColours(const uint32_t* colours, const uint64_t* where, int count);

}  // namespace platform::terminal
