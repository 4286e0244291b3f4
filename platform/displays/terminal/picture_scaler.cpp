/*
 * Turns a palette picture into RGB by picking, for each target pixel, the brightest source pixel
 * it overlaps. Scale sizes the buffer and passes every row to ScaleRows, which first reduces the
 * needed source rows across into row_pick_, then reduces those down the columns. Spans are kept
 * between calls.
 */
#include "displays/terminal/picture_scaler.h"

#include <algorithm>

namespace platform::terminal {

void PictureScaler::Scale(const Picture& picture, int width, int height, std::vector<uint8_t>& rgb) {
  rgb.resize(size_t(width) * size_t(height) * 3);
  ScaleRows(picture, width, height, 0, height, rgb);
}

void PictureScaler::ScaleRows(const Picture& picture, int width, int height, int first_row, int end_row,
                              std::vector<uint8_t>& rgb) {
  if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) {
    // Blackens the whole buffer, not just the rows asked for.
    std::fill(rgb.begin(), rgb.end(), uint8_t{0});
    return;
  }
  if (picture.width != source_w_ || width != target_w_) MakeSpans(picture.width, width, x_spans_);
  if (picture.height != source_h_ || height != target_h_) MakeSpans(picture.height, height, y_spans_);
  source_w_ = picture.width;
  source_h_ = picture.height;
  target_w_ = width;
  target_h_ = height;

  const Palette& palette = picture.palette;
  // Brightness of each palette entry, green weighted most as the eye does;
  // ties keep the lower index, so equal colours pick consistently.
  uint16_t luma[256];
  // At most 8 * 255 = 2040, so 16 bits hold it.
  for (int i = 0; i < 256; ++i) luma[i] = uint16_t(2 * palette[i].r + 5 * palette[i].g + palette[i].b);

  // Separable: the brightest of a rectangle is the brightest of its rows'
  // brightest.
  first_row = std::clamp(first_row, 0, height);
  // A reversed range becomes empty and returns before end_row - 1 is used as an index.
  end_row = std::clamp(end_row, first_row, height);
  if (first_row == end_row) return;
  row_pick_.resize(size_t(picture.height) * size_t(width));
  const uint8_t* src = picture.pixels.data();
  // Span bounds never decrease, so the first and last target rows bound the source rows needed: 5
  // rows scaled to 2 give spans [0, 3) and [2, 5), and row 2 is reduced once for both.
  const int source_end = y_spans_[size_t(end_row - 1)].end;
  for (int sy = y_spans_[size_t(first_row)].first; sy < source_end; ++sy) {
    const uint8_t* row = src + size_t(sy) * size_t(picture.width);
    uint8_t* pick = row_pick_.data() + size_t(sy) * size_t(width);
    for (int x = 0; x < width; ++x) {
      const SourceSpan s = x_spans_[size_t(x)];
      uint8_t best = row[s.first];
      for (int sx = s.first + 1; sx < s.end; ++sx)
        if (luma[row[sx]] > luma[best]) best = row[sx];
      pick[x] = best;
    }
  }
  uint8_t* out = rgb.data() + size_t(first_row) * size_t(width) * 3;
  for (int y = first_row; y < end_row; ++y) {
    const SourceSpan s = y_spans_[size_t(y)];
    const uint8_t* first = row_pick_.data() + size_t(s.first) * size_t(width);
    for (int x = 0; x < width; ++x) {
      uint8_t best = first[x];
      for (int sy = s.first + 1; sy < s.end; ++sy) {
        const uint8_t v = row_pick_[size_t(sy) * size_t(width) + size_t(x)];
        if (luma[v] > luma[best]) best = v;
      }
      // Indices become colours only here, so the output holds palette colours, never blends.
      const Rgb8 c = palette[best];
      *out++ = c.r;
      *out++ = c.g;
      *out++ = c.b;
    }
  }
}

}  // namespace platform::terminal
