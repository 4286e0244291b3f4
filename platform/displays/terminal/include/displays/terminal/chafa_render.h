// Turning pictures into terminal output with chafa.
//
// Character cells: the picture is resampled to 8 x 8 pixels per cell (the
// grid chafa matches its symbols on), and only cells whose pixels changed
// since the last picture go to chafa, one run of neighbouring cells at a
// time. chafa picks for each the symbol and two colours that match it best,
// from blocks, box-drawing lines and diagonals: thin lines stay lines and
// soft gradients stay soft. With no preprocessing and no dithering a cell's
// result depends on its own pixels only, so rendering runs instead of the
// whole picture changes nothing but the time taken. A cell of one flat
// colour is looked up in a cache instead.
//
// chafa gives a symbol the mean colour of the pixels it covers, so a line
// one pixel wide comes out in a dimmer shade that differs from cell to cell.
// When the picture has only a few colours (wavemesh has two), each chosen
// colour is moved to the nearest colour the picture really uses: lines keep
// their own colour, and runs of cells share colours, which the terminal is
// then not sent again.
//
// Most cells of a picture of few colours hold two colours only (a line
// across a background), and the same few shapes come back picture after
// picture. Such a cell is fully told by the shape (which of its 64 pixels
// have the second colour) and its two colours, and chafa's result for it
// depends on nothing else, so it is kept in a cache under that key and
// chafa sees each shape once.
//
// Real pixels: the picture resampled to the terminal's own pixels, and the
// cells whose pixels changed sent as images over them: a sixel image for
// each band of neighbouring rows with changes, from the first to the last
// changed column, or for the kitty protocol one image per row (kitty keeps
// images as objects of their own; the row's old images are dropped first,
// so that exactly one lies under each cell).
#pragma once

#include <chafa.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "displays/terminal/cell_screen.h"
#include "displays/terminal/chafa_handle.h"
#include "displays/terminal/picture_scaler.h"
#include "machine/display.h"

namespace platform::terminal {

inline constexpr int kCellPixels = 8;  // chafa's symbol grid, each way

// The symbols character cells are drawn with.
ChafaPtr<ChafaSymbolMap> CellSymbols();

class ChafaCellRenderer {
 public:
  explicit ChafaCellRenderer(ChafaCanvasMode mode);
  ~ChafaCellRenderer();
  ChafaCellRenderer(const ChafaCellRenderer&) = delete;
  ChafaCellRenderer& operator=(const ChafaCellRenderer&) = delete;

  // Fills screen.next() for `picture`. Cells whose pixels are as in the
  // last call keep what they had; after Forget (or a new size) all are
  // rendered afresh.
  void Render(const Picture& picture, CellScreen& screen);
  void Forget() { have_previous_ = false; }

  int64_t cells_rendered() const { return cells_rendered_; }
  int64_t cells_from_cache() const { return cells_from_cache_; }

 private:
  ChafaCanvas* CanvasOfWidth(int cols);
  void RenderRun(int row, int first_col, int cols, CellScreen& screen);
  bool CellChanged(int row, int col) const;
  bool CellIsFlat(int row, int col, uint32_t& colour) const;
  // The cell chafa makes of a cell of flat colour `rgb` (0xRRGGBB).
  const Cell& FlatCell(uint32_t rgb);
  // Finds the colours `picture` uses, if few enough to move colours to, and
  // forgets the cached cells when they are not those of the last picture.
  void FindPictureColours(const Picture& picture);
  void FindColoursUsed(const Picture& picture);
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
  bool CellIsTwoColour(int row, int col, TwoColourKey& key) const;

  ChafaCanvasMode mode_;

  ChafaPtr<ChafaCanvasConfig> config_;
  std::vector<ChafaPtr<ChafaCanvas>> canvases_;  // one row of 1, 2, ... cells
  PictureScaler scaler_;
  std::vector<uint8_t> rgb_, previous_rgb_;
  std::vector<uint8_t> last_indices_;  // the last picture's
  Palette last_palette_{};
  int cols_ = 0, rows_ = 0;
  bool have_previous_ = false;
  std::unordered_map<uint32_t, Cell> flat_cells_;
  uint8_t flat_pixels_[kCellPixels * kCellPixels * 3] = {};
  std::vector<uint32_t> picture_colours_;  // empty: too many to move to
  std::unordered_map<TwoColourKey, Cell, TwoColourHash> two_colour_cells_;
  int64_t cells_rendered_ = 0;
  int64_t cells_from_cache_ = 0;
};

class ChafaPixelRenderer {
 public:
  // `cell_w` x `cell_h`: pixels per cell, as the terminal reports them.
  ChafaPixelRenderer(ChafaPixelMode mode, ChafaTermInfo* info, int cell_w, int cell_h);
  ~ChafaPixelRenderer();
  ChafaPixelRenderer(const ChafaPixelRenderer&) = delete;
  ChafaPixelRenderer& operator=(const ChafaPixelRenderer&) = delete;

  // Appends to `out` images of the rows of cells of `rect` whose pixels
  // changed since the last call (all of them after Forget or a new rect).
  // Returns the number of rows of cells sent.
  int Render(const Picture& picture, const CellRect& rect, std::string& out);
  void Forget() { have_previous_ = false; }

 private:
  // The cells of row `row` of rect_ whose pixels changed since the last
  // call, as columns [first, end); false when none did.
  bool ChangedColumns(int row, int& first, int& end) const;
  void SendBand(int first_row, int rows, int first_col, int cols, std::string& out);

  ChafaPixelMode mode_;
  ChafaTermInfo* info_;
  int cell_w_, cell_h_;
  CellRect rect_;
  PictureScaler scaler_;
  std::vector<uint8_t> rgb_, previous_rgb_;
  std::vector<uint8_t> rgba_;  // the band being sent
  bool have_previous_ = false;
};

}  // namespace platform::terminal
