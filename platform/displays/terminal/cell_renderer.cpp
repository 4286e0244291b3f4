/*
 * Turns a picture into terminal cells, each a symbol with a foreground and a background colour
 * code. Render updates pixels_ first, because the later steps read ranks, colours and the list of
 * changed cells from it. It then either leaves the work to chafa_ or runs Match on each changed
 * cell. Match splits a cell into one 64-bit mask per colour, picks a symbol from the masks and
 * gets the colour codes from chafa_.
 */
#include "displays/terminal/cell_renderer.h"

#include "displays/terminal/cell_matcher.h"
#include "displays/terminal/terminal_colours.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::terminal {
namespace {

// The pixels (bit i for byte i) of a cell's 64 ranks that equal `rank`.
uint64_t PixelsOfRank(const uint8_t* ranks, uint8_t rank) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(char(rank));
  uint64_t pixels = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ranks + 16 * i));
    // Group i fills bits 16 * i to 16 * i + 15: byte 35 is bit 3 of group 2 and lands on bit 35.
    pixels |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, wanted)))) << (16 * i);
  }
  return pixels;
#else
  uint64_t pixels = 0;
  for (int i = 0; i < kPixelsPerCell; ++i) pixels |= uint64_t{ranks[i] == rank} << i;
  return pixels;
#endif
}

}  // namespace

CellRenderer::CellRenderer(ChafaCanvasMode mode, bool ascii_only)
    : own_symbols_(!ascii_only && mode != CHAFA_CANVAS_MODE_FGBG && mode != CHAFA_CANVAS_MODE_FGBG_BGFG),
      bright_foreground_only_(mode == CHAFA_CANVAS_MODE_INDEXED_8),
      chafa_(mode, ascii_only) {}

uint32_t CellRenderer::NearestPictureColour(uint32_t rgb) const {
  const std::vector<uint32_t>& colours = pixels_.few_colours();
  if (colours.empty()) return rgb;
  uint32_t best = colours[0];
  for (const uint32_t c : colours)
    if (Distance2(c, rgb) < Distance2(best, rgb)) best = c;
  return best;
}

// The top kShapeBits of the product choose the slot. Two masks can share a slot, so the whole mask
// is compared and a newcomer replaces the old entry. The returned reference keeps its content only
// until a later call does that.
const ShapePick& CellRenderer::ShapeOf(uint64_t bright_pixels) {
  RememberedShape& remembered = shapes_[size_t((bright_pixels * 0x9E3779B97F4A7C15ull) >> (64 - kShapeBits))];
  if (!remembered.known || remembered.bright_pixels != bright_pixels)
    remembered = {bright_pixels, true, PickTwoColourShape(bright_pixels)};
  return remembered.pick;
}

Cell CellRenderer::Match(int index) {
  // The cell's colours (as ranks, brighter higher) and where each is.
  const uint8_t* ranks = pixels_.cell(index);
  uint8_t found[kPixelsPerCell];
  uint64_t where[kPixelsPerCell];
  int count = 1;
  found[0] = ranks[0];
  where[0] = PixelsOfRank(ranks, ranks[0]);
  // In a cell of one colour the inverted mask is 0, for which countr_zero gives 64, past the last
  // rank.
  if (~where[0] != 0) {
    found[1] = ranks[std::countr_zero(~where[0])];
    where[1] = PixelsOfRank(ranks, found[1]);
    count = 2;
    // Each round takes the lowest unclaimed pixel and then clears all pixels of its colour, so
    // count ends as the number of distinct colours, 64 at most.
    for (uint64_t rest = ~(where[0] | where[1]); rest != 0; rest &= ~where[count++]) {
      found[count] = ranks[std::countr_zero(rest)];
      where[count] = PixelsOfRank(ranks, found[count]);
    }
  }
  CellPick pick;
  if (count == 1) {
    pick = {' ', pixels_.colour(found[0]), pixels_.colour(found[0])};
  } else if (count == 2 && !pixels_.few_colours().empty()) {
    // The brighter colour is the ink whichever one pixel 0 has, so the mask does not depend on the
    // order of discovery.
    const int bright = found[1] > found[0] ? 1 : 0;
    pick = WithColours(ShapeOf(where[bright]), pixels_.colour(found[bright]), pixels_.colour(found[1 - bright]));
  } else {
    uint32_t colours[kPixelsPerCell];
    for (int c = 0; c < count; ++c) colours[c] = pixels_.colour(found[c]);
    pick = PickManyColours(colours, where, count);
    pick.fg = NearestPictureColour(pick.fg);
    pick.bg = NearestPictureColour(pick.bg);
  }
  Cell cell{pick.symbol, chafa_.ColourCode(pick.fg), chafa_.ColourCode(pick.bg), pick.complement};
  // A symbol in its background colour shows nothing of itself.
  if (cell.symbol == ' ' || cell.fg == cell.bg) {
    // A bright colour that only a foreground shows: the full block.
    if (bright_foreground_only_ && cell.bg >= 8) return {kFullBlock, cell.bg, cell.bg & 7, ' '};
    // The foreground repeats the background, so flat cells of one colour compare equal.
    return {' ', cell.bg, cell.bg};
  }
  return cell;
}

void CellRenderer::Render(const Picture& picture, CellScreen& screen) {
  const CellRect& rect = screen.rect();
  pixels_.Update(picture, rect.cols, rect.rows);
  std::vector<Cell>& cells = screen.next();
  if (!own_symbols_) {
    chafa_.Render(pixels_, cells);
    return;
  }
  for (const int index : pixels_.changed()) cells[size_t(index)] = Match(index);
  cells_matched_ += int64_t(pixels_.changed().size());
}

}  // namespace platform::terminal
