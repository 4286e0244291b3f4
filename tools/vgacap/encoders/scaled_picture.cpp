/*
 * Keeps one output-sized buffer across calls and lets the scaler update the picture's rectangle in
 * it; the bars are painted once, by the constructor.
 */
#include "encoders/scaled_picture.h"

#include <algorithm>

namespace vgacap {

ScaledPicture::ScaledPicture(const OutputGeometry& geometry)
    : geometry_(geometry), pixels_(size_t(geometry.width) * size_t(geometry.height), Argb({0, 0, 0})) {}

platform::PixelRect ScaledPicture::Draw(const platform::OwnedPicture& picture) {
  if (picture.width != source_w_ || picture.height != source_h_) {
    source_w_ = picture.width;
    source_h_ = picture.height;
    scaler_.Configure(source_w_, source_h_, geometry_.picture_width, geometry_.picture_height);
  }
  uint32_t argb[256] = {};
  for (int i = 0; i < picture.colors && i < 256; ++i) argb[i] = Argb(picture.palette[size_t(i)]);
  // The origin skips the bars above and to the left, while the stride passed below spans a whole
  // output row, so each row lands under the last.
  uint32_t* origin = pixels_.data() + size_t(geometry_.y) * size_t(geometry_.width) + size_t(geometry_.x);
  const auto rects = scaler_.Draw(picture.pixels, argb, origin, size_t(geometry_.width) * sizeof(uint32_t));
  if (!drawn_) {
    drawn_ = true;
    return {0, 0, geometry_.width, geometry_.height};
  }
  if (rects.empty()) return {};
  // The box starts inside out so that the first rectangle sets all four edges. Rectangles at x 10,
  // w 5 and x 30, w 4 give x0 = 10, x1 = 34 and width 24; geometry_.x then turns x0 into an output
  // position.
  int x0 = geometry_.width, y0 = geometry_.height, x1 = 0, y1 = 0;
  for (const platform::PixelRect& r : rects) {
    x0 = std::min(x0, r.x);
    y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.x + r.w);
    y1 = std::max(y1, r.y + r.h);
  }
  return {x0 + geometry_.x, y0 + geometry_.y, x1 - x0, y1 - y0};
}

}  // namespace vgacap
