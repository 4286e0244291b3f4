// The symbols a character cell is drawn with, each as the pixels it inks on
// the cell's 8 x 8 grid.
//
// The shapes are worked out from each symbol's geometry, as a font draws it
// in a cell twice as tall as wide, on the same grid the picture is
// resampled to (bit y * 8 + x, y counted down from the top, x from the
// left):
//   - space, which inks nothing;
//   - the lower eighth blocks (one to seven eighths of the height, from the
//     bottom) and the left eighth blocks (one to seven eighths of the width,
//     from the left);
//   - the quadrants, and the two diagonal pairs of quadrants;
//   - box-drawing lines: arms from the middle to each edge, a light arm one
//     pixel thick (row or column 3), a heavy arm two (rows or columns 3 and
//     4), so lines, corners, tees and crosses in both weights and the
//     half-lines;
//   - the two diagonals and their cross, one pixel thick.
// Every symbol is drawn in either polarity (foreground on its shape,
// background elsewhere, or the other way round), so a shape's complement
// (upper blocks, right blocks, three quadrants, the full block) needs no
// symbol of its own. These are the symbols of the block, border, diagonal
// and space sets that are one cell wide and not inverted forms of others.
#pragma once

#include <cstdint>
#include <span>

namespace platform::terminal {

struct CellSymbol {
  uint32_t code_point;  // one cell wide
  uint64_t ink;         // bit y * 8 + x: the pixels drawn in the foreground
};

// Space first: where two symbols fit a cell equally, the earlier is taken.
std::span<const CellSymbol> BlockAndLineSymbols();

// The symbol of BlockAndLineSymbols() that inks exactly the pixels `symbol`
// leaves (the upper half for the lower half, ...); 0 when there is none.
uint32_t ComplementOf(uint32_t symbol);

}  // namespace platform::terminal
