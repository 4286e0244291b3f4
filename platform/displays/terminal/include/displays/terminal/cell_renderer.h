// Turning pictures into character cells, cell by cell as they change.
//
// The picture is resampled to 8 x 8 pixels per cell (cell_pixels.h), and
// only the cells whose pixels changed since the last picture are drawn
// again. A cell of one flat colour is a space in that colour. In a colour
// mode with the block and line symbols every other cell is matched here, by
// its own pixels (cell_matcher.h): in a picture of at most 16 colours (a
// wireframe's two) a cell of two colours by the shape of its brighter one,
// keeping both colours exactly, so that lines stay lit and in their own
// colour; any other cell (gradients, text in many shades) by least squares
// with mean colours, which a picture of few colours has moved to the
// nearest of its own, in a fraction of the time chafa takes to match a cell
// against its glyphs (docs/figures.md has the figures).
//
// chafa still draws the cells of an ASCII-only locale, whose character
// shapes it knows, and of the no-colour modes, where what the terminal's
// own colours show is its judgement (chafa_cells.h); and it picks the
// palette entry each colour is sent in.
#pragma once

#include <chafa.h>

#include <cstdint>
#include <vector>

#include "displays/terminal/cell_matcher.h"
#include "displays/terminal/cell_pixels.h"
#include "displays/terminal/cell_screen.h"
#include "displays/terminal/chafa_cells.h"
#include "machine/display.h"

namespace platform::terminal {

// The full block: the shape of a space the other way round.
inline constexpr uint32_t kFullBlock = 0x2588;

class CellRenderer {
 public:
  // `ascii_only`: symbols from ASCII alone, for a locale that is not UTF-8.
  explicit CellRenderer(ChafaCanvasMode mode, bool ascii_only = false);

  // Fills screen.next() for `picture`. Cells whose pixels are as in the
  // last call keep what they had; after Forget (or a new size) all are
  // drawn afresh.
  void Render(const Picture& picture, CellScreen& screen);
  void Forget() { pixels_.Forget(); }

  // Cells matched here, and cells that went to chafa, since the start.
  int64_t cells_matched() const { return cells_matched_; }
  int64_t cells_from_chafa() const { return chafa_.cells_rendered(); }

 private:
  Cell Match(int index);
  // The symbol for two colours with the brighter on `bright_pixels`: the
  // same few shapes come back cell after cell, so recent ones are kept.
  const ShapePick& ShapeOf(uint64_t bright_pixels);
  // A colour of a cell of many colours in a picture of few, moved to the
  // nearest picture colour.
  uint32_t NearestPictureColour(uint32_t rgb) const;

  bool own_symbols_;
  // In 8 colours the bright ones are bold text (cell_screen.h): a flat cell
  // of one is a full block in it.
  bool bright_foreground_only_;
  CellPixels pixels_;
  ChafaCells chafa_;
  int64_t cells_matched_ = 0;
  struct RememberedShape {
    uint64_t bright_pixels = 0;
    bool known = false;
    ShapePick pick;
  };
  static constexpr int kShapeBits = 14;
  std::vector<RememberedShape> shapes_ = std::vector<RememberedShape>(size_t{1} << kShapeBits);
};

}  // namespace platform::terminal
