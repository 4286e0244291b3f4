// Resampling a palette picture to the pixel grid a terminal renderer works
// on, keeping thin lines.
//
// Each target pixel shows the brightest source pixel it overlaps. Scaled up,
// that is the nearest pixel, a little widened at the seams; scaled down, a
// one-pixel line still lights every target pixel it crosses instead of
// fading into the background as an average would make it.
#pragma once

#include <cstdint>
#include <vector>

#include "displays/terminal/resample_spans.h"
#include "machine/display.h"

namespace platform::terminal {

class PictureScaler {
 public:
  // Fills `rgb` with `width` x `height` pixels of three bytes (R, G, B).
  void Scale(const Picture& picture, int width, int height, std::vector<uint8_t>& rgb);

  // The same for target rows [first_row, end_row) only; the other rows of
  // `rgb` (already `width` x `height` pixels) are left as they are.
  void ScaleRows(const Picture& picture, int width, int height, int first_row, int end_row, std::vector<uint8_t>& rgb);

 private:
  int source_w_ = 0, source_h_ = 0, target_w_ = 0, target_h_ = 0;
  std::vector<SourceSpan> x_spans_, y_spans_;
  std::vector<uint8_t> row_pick_;  // brightest index per target column, per source row
};

}  // namespace platform::terminal
