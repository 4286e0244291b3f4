// Character cells as chafa draws them, and the colour codes it picks.
//
// chafa matches each cell's 8 x 8 pixels against the glyphs it knows, which
// for an ASCII-only locale are the shapes of ASCII characters, and in the
// no-colour modes it decides what the terminal's own foreground and
// background show. With no preprocessing and no dithering a cell's result
// depends on its own pixels only, so runs of neighbouring changed cells go
// to it, never the whole picture. A cell of one flat colour is looked up in
// a cache instead.
//
// chafa gives a symbol the mean colour of the pixels it covers, so a line
// one pixel wide comes out in a dimmer shade that differs from cell to cell.
// When the picture has only a few colours, each chosen colour is moved to
// the nearest colour the picture really uses: lines keep their own colour,
// and runs of cells share colours, which the terminal is then not sent
// again.
//
// Most cells of a picture of few colours hold two colours only (a line
// across a background), and the same few shapes come back picture after
// picture. Such a cell is fully told by the shape (which of its 64 pixels
// have the second colour) and its two colours, and chafa's result for it
// depends on nothing else, so it is kept in a cache under that key and
// chafa sees each shape once.
//
// The colour code of a colour (the palette entry a cell of that flat colour
// is sent in) is chafa's pick too in 256 and 240 colours; in 16 and 8 the
// standard colours are picked here (terminal_colours.h).
#pragma once

#include <chafa.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "displays/terminal/cell_pixels.h"
#include "displays/terminal/cell_screen.h"
#include "displays/terminal/chafa_handle.h"

namespace platform::terminal {

// The symbols chafa draws character cells with; `ascii_only` for a locale
// that is not UTF-8.
ChafaPtr<ChafaSymbolMap> CellSymbols(bool ascii_only = false);

class ChafaCells {
 public:
  ChafaCells(ChafaCanvasMode mode, bool ascii_only);
  ~ChafaCells();
  ChafaCells(const ChafaCells&) = delete;
  ChafaCells& operator=(const ChafaCells&) = delete;

  // Sets cells[i] for each cell i that changed in `pixels`' last update.
  void Render(const CellPixels& pixels, std::vector<Cell>& cells);

  // The cell chafa makes of a cell of flat colour `rgb` (0xRRGGBB).
  const Cell& Flat(uint32_t rgb);
  // The colour code `rgb` is sent in: 0xRRGGBB itself in 24-bit colour,
  // the standard colour in 16 or 8 (0 to 15 both: see cell_screen.h), else
  // the palette entry chafa picks for a cell of that flat colour.
  // Colours are told apart to 6 bits a component, the precision of the
  // card's palette, so each picture colour gets exactly its own pick.
  int32_t ColourCode(uint32_t rgb);

  int64_t cells_rendered() const { return cells_rendered_; }

 private:
  ChafaCanvas* CanvasOfWidth(int cols);
  void RenderRun(const CellPixels& pixels, const int* indices, int count, std::vector<Cell>& cells);
  // A colour as chafa gave it, moved to the nearest picture colour.
  int32_t Snap(int32_t raw);

  // A cell of exactly two colours: the first pixel's colour, the other
  // colour, and the pixels (bit y * 8 + x) that have the other one.
  struct TwoColourKey {
    uint64_t shape = 0;
    uint32_t first = 0, second = 0;
    friend bool operator==(const TwoColourKey&, const TwoColourKey&) = default;
  };
  struct TwoColourHash {
    size_t operator()(const TwoColourKey& k) const {
      return size_t(k.shape * 0x9E3779B97F4A7C15ull ^ (uint64_t{k.first} << 24 | k.second));
    }
  };
  static bool IsTwoColour(const CellPixels& pixels, int index, TwoColourKey& key);

  ChafaCanvasMode mode_;
  ChafaPtr<ChafaCanvasConfig> config_;
  std::vector<ChafaPtr<ChafaCanvas>> canvases_;  // one row of 1, 2, ... cells
  std::unordered_map<uint32_t, Cell> flat_cells_;
  std::vector<int32_t> colour_codes_;  // by 6-bit RGB; -1 not yet asked
  std::vector<uint8_t> rgb_;           // the run of cells going to chafa
  std::vector<uint32_t> picture_colours_;  // empty: too many to move to
  std::unordered_map<TwoColourKey, Cell, TwoColourHash> two_colour_cells_;
  int64_t cells_rendered_ = 0;
};

}  // namespace platform::terminal
