/*
 * Holds a table, built at compile time, of block, line and diagonal symbols with the pixels each
 * one inks in an 8 x 8 cell. Small constexpr helpers make the 64-bit masks from rows, columns,
 * boxes and line arms, and the table joins or inverts them. The rest of the program reads the
 * table through BlockAndLineSymbols, while ComplementOf searches it for the symbol with exactly
 * the opposite ink.
 */
#include "displays/terminal/cell_symbols.h"

#include <array>

namespace platform::terminal {
namespace {

// Each row is one byte with its leftmost pixel in the lowest bit, so Pixel(3, 2) is bit 19. Both
// coordinates have to be 0 to 7, and the 1 is 64 bits wide because the shift goes up to 63.
constexpr uint64_t Pixel(int x, int y) { return uint64_t{1} << (y * 8 + x); }

// Rows [first, end) across the whole width, columns [first, end) down the
// whole height.
constexpr uint64_t Rows(int first, int end) {
  // Rows(7, 8) sets only the top byte, and an empty range gives 0.
  uint64_t ink = 0;
  for (int y = first; y < end; ++y)
    for (int x = 0; x < 8; ++x) ink |= Pixel(x, y);
  return ink;
}
constexpr uint64_t Columns(int first, int end) {
  // Columns(0, 1) sets the lowest bit of every byte, 0x0101010101010101.
  uint64_t ink = 0;
  for (int x = first; x < end; ++x)
    for (int y = 0; y < 8; ++y) ink |= Pixel(x, y);
  return ink;
}
// Takes both column bounds first, then both row bounds, with the ends excluded: Box(0, 4, 0, 4) is
// the upper left quarter, 0x0F0F0F0F.
constexpr uint64_t Box(int x0, int x1, int y0, int y1) { return Rows(y0, y1) & Columns(x0, x1); }

// Box-drawing arms: 0 none, 1 light, 2 heavy. A light arm is row (or
// column) 3, a heavy one rows 3 and 4; each runs from its edge through the
// middle, so that arms meeting there join.
constexpr int kNone = 0, kLight = 1, kHeavy = 2;
constexpr uint64_t Arms(int left, int right, int up, int down) {
  // Bands start at 3, so the excluded end is 4 for one pixel of thickness and 5 for two.
  const auto band_end = [](int weight) { return weight == kHeavy ? 5 : 4; };
  uint64_t ink = 0;
  // An arm's own weight also sets how far it reaches past the middle. A light left arm covers
  // columns 0 to 3 and a right arm starts at column 3, so Arms(L, L, N, N) fills row 3 without a
  // gap.
  if (left != kNone) ink |= Box(0, band_end(left), 3, band_end(left));
  if (right != kNone) ink |= Box(3, 8, 3, band_end(right));
  if (up != kNone) ink |= Box(3, band_end(up), 0, band_end(up));
  if (down != kNone) ink |= Box(3, band_end(down), 3, 8);
  return ink;
}

// Inks one pixel per column. As y grows downwards, the rising line goes from (0, 7) to (7, 0). The
// two diagonals share no pixel, so the cross has 16.
constexpr uint64_t Diagonal(bool rising) {
  uint64_t ink = 0;
  for (int x = 0; x < 8; ++x) ink |= Pixel(x, rising ? 7 - x : x);
  return ink;
}

constexpr int L = kLight, H = kHeavy, N = kNone;

// The array's size follows from the entries. Each code point appears once, which lets ComplementOf
// stop at the first match.
constexpr std::array kSymbols = {
    CellSymbol{0x0020, 0},
    // Lower one to seven eighths.
    CellSymbol{0x2581, Rows(7, 8)},
    CellSymbol{0x2582, Rows(6, 8)},
    CellSymbol{0x2583, Rows(5, 8)},
    CellSymbol{0x2584, Rows(4, 8)},
    CellSymbol{0x2585, Rows(3, 8)},
    CellSymbol{0x2586, Rows(2, 8)},
    CellSymbol{0x2587, Rows(1, 8)},
    // Upper half and eighth.
    CellSymbol{0x2580, Rows(0, 4)},
    CellSymbol{0x2594, Rows(0, 1)},
    // Left seven to one eighths.
    CellSymbol{0x2589, Columns(0, 7)},
    CellSymbol{0x258A, Columns(0, 6)},
    CellSymbol{0x258B, Columns(0, 5)},
    CellSymbol{0x258C, Columns(0, 4)},
    CellSymbol{0x258D, Columns(0, 3)},
    CellSymbol{0x258E, Columns(0, 2)},
    CellSymbol{0x258F, Columns(0, 1)},
    // Right half and eighth.
    CellSymbol{0x2590, Columns(4, 8)},
    CellSymbol{0x2595, Columns(7, 8)},
    // Quadrants.
    CellSymbol{0x2596, Box(0, 4, 4, 8)},
    CellSymbol{0x2597, Box(4, 8, 4, 8)},
    CellSymbol{0x2598, Box(0, 4, 0, 4)},
    CellSymbol{0x259D, Box(4, 8, 0, 4)},
    CellSymbol{0x259A, Box(0, 4, 0, 4) | Box(4, 8, 4, 8)},
    CellSymbol{0x259E, Box(4, 8, 0, 4) | Box(0, 4, 4, 8)},
    CellSymbol{0x2599, ~Box(4, 8, 0, 4)},
    CellSymbol{0x259B, ~Box(4, 8, 4, 8)},
    CellSymbol{0x259C, ~Box(0, 4, 4, 8)},
    CellSymbol{0x259F, ~Box(0, 4, 0, 4)},
    // Lines.
    CellSymbol{0x2500, Arms(L, L, N, N)},
    CellSymbol{0x2501, Arms(H, H, N, N)},
    CellSymbol{0x2502, Arms(N, N, L, L)},
    CellSymbol{0x2503, Arms(N, N, H, H)},
    CellSymbol{0x257C, Arms(L, H, N, N)},
    CellSymbol{0x257D, Arms(N, N, L, H)},
    CellSymbol{0x257E, Arms(H, L, N, N)},
    CellSymbol{0x257F, Arms(N, N, H, L)},
    // Half-lines.
    CellSymbol{0x2574, Arms(L, N, N, N)},
    CellSymbol{0x2575, Arms(N, N, L, N)},
    CellSymbol{0x2576, Arms(N, L, N, N)},
    CellSymbol{0x2577, Arms(N, N, N, L)},
    CellSymbol{0x2578, Arms(H, N, N, N)},
    CellSymbol{0x2579, Arms(N, N, H, N)},
    CellSymbol{0x257A, Arms(N, H, N, N)},
    CellSymbol{0x257B, Arms(N, N, N, H)},
    // Corners.
    CellSymbol{0x250C, Arms(N, L, N, L)},
    CellSymbol{0x250D, Arms(N, H, N, L)},
    CellSymbol{0x250E, Arms(N, L, N, H)},
    CellSymbol{0x250F, Arms(N, H, N, H)},
    CellSymbol{0x2510, Arms(L, N, N, L)},
    CellSymbol{0x2511, Arms(H, N, N, L)},
    CellSymbol{0x2512, Arms(L, N, N, H)},
    CellSymbol{0x2513, Arms(H, N, N, H)},
    CellSymbol{0x2514, Arms(N, L, L, N)},
    CellSymbol{0x2515, Arms(N, H, L, N)},
    CellSymbol{0x2516, Arms(N, L, H, N)},
    CellSymbol{0x2517, Arms(N, H, H, N)},
    CellSymbol{0x2518, Arms(L, N, L, N)},
    CellSymbol{0x2519, Arms(H, N, L, N)},
    CellSymbol{0x251A, Arms(L, N, H, N)},
    CellSymbol{0x251B, Arms(H, N, H, N)},
    // Tees and crosses.
    CellSymbol{0x251C, Arms(N, L, L, L)},
    CellSymbol{0x2523, Arms(N, H, H, H)},
    CellSymbol{0x2524, Arms(L, N, L, L)},
    CellSymbol{0x252B, Arms(H, N, H, H)},
    CellSymbol{0x252C, Arms(L, L, N, L)},
    CellSymbol{0x2533, Arms(H, H, N, H)},
    CellSymbol{0x2534, Arms(L, L, L, N)},
    CellSymbol{0x253B, Arms(H, H, H, N)},
    CellSymbol{0x253C, Arms(L, L, L, L)},
    CellSymbol{0x254B, Arms(H, H, H, H)},
    // Diagonals.
    CellSymbol{0x2571, Diagonal(true)},
    CellSymbol{0x2572, Diagonal(false)},
    CellSymbol{0x2573, Diagonal(true) | Diagonal(false)},
};

}  // namespace

// The table lives as long as the program, so the span stays valid and can be kept.
std::span<const CellSymbol> BlockAndLineSymbols() { return kSymbols; }

// Gives 0 both for a symbol outside the table and for one whose opposite is not in it. The lower
// half 0x2584 gives the upper half 0x2580 and the other way round, but 0x2581 gives 0, because no
// entry inks the upper seven rows. The space gives 0 too, as the table has no full block.
uint32_t ComplementOf(uint32_t symbol) {
  for (const CellSymbol& s : kSymbols) {
    if (s.code_point != symbol) continue;
    for (const CellSymbol& other : kSymbols)
      if (other.ink == ~s.ink) return other.code_point;
    return 0;
  }
  return 0;
}

}  // namespace platform::terminal
