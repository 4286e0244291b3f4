// Pictures sent as real pixels with chafa, for terminals that take them.
//
// The picture is resampled to the terminal's own pixels, and the cells whose
// pixels changed are sent as images over them: a sixel image for each band
// of neighbouring rows with changes, from the first to the last changed
// column, or for the kitty protocol one image per row (kitty keeps images
// as objects of their own; the row's old images are dropped first, so that
// exactly one lies under each cell).
#pragma once

#include <chafa.h>

#include <cstdint>
#include <string>
#include <vector>

#include "displays/terminal/chafa_handle.h"
#include "displays/terminal/picture_scaler.h"
#include "displays/terminal/terminal_layout.h"
#include "machine/display.h"

namespace platform::terminal {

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
