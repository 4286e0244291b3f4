// Straight lines on a page of one byte per pixel, clipped to the page.
//
// The raster is defined on the whole integer plane, so clipping never moves
// a pixel: along the major axis (x when |dx| >= |dy|), pixel i of the line
// from (x1, y1) lies at minor-axis offset floor((2 * i * minor + major) /
// (2 * major)) from the start, i = 0 .. major. Clipping only narrows the
// range of i, computed exactly from that formula, so the visible part of a
// clipped line is pixel for pixel the part of the whole line that falls on
// the page, and the work is proportional to the pixels drawn. End points
// are taken in the 16-bit range, as the graphics library passes them.
//
// Each pixel's offset is worked out from i alone, in fixed point, with no
// running remainder: offset(i) = (i * slope + 2^39) >> 40, where slope
// slightly exceeds minor * 2^40 / major (line_raster.cpp shows why the floor
// is then exact). A line with both ends on the page, as nearly every line a
// program draws, is drawn here inline: the caller's one call is the whole
// cost besides the pixels.
#pragma once

#include <cstdint>

namespace platform {

struct PageView {
  uint8_t* pixels;
  int width;
  int height;
};

namespace line_raster {

inline constexpr int kFraction = 40;
inline constexpr uint64_t kHalf = uint64_t{1} << (kFraction - 1);

// R(n) = floor(2^40 / n) + 1 for the majors of lines that fit on a page of
// up to kTableSize pixels a side; slope = minor * R(major).
inline constexpr int kTableSize = 1024;
struct Reciprocals {
  uint64_t of[kTableSize];
};
constexpr Reciprocals MakeReciprocals() {
  Reciprocals r{};
  r.of[0] = 0;  // a single point: minor is 0 too, and so is its offset
  for (int n = 1; n < kTableSize; ++n) r.of[n] = (uint64_t{1} << kFraction) / uint64_t(n) + 1;
  return r;
}
inline constexpr Reciprocals kReciprocals = MakeReciprocals();

// Draws pixels 0 .. last of a line from `first`, a pixel on the page: pixel
// k is k steps along the major axis from it, and (fraction + k slope) >>
// kFraction along the minor axis, where `fraction` is that of pixel 0.
//
// Four pixels a step; the last step starts three pixels before the end, so
// it draws again up to three pixels the steps before it drew, rather than
// branch on the line's length.
inline void Walk(uint8_t* first, int64_t last, uint64_t fraction, uint64_t slope, int64_t stride_major,
                 int64_t stride_minor, uint8_t color) {
  // Draws the pixel at p; next() moves p to the following one. p never
  // leaves the line.
  uint8_t* p = first;
  const auto draw = [&] { p[int64_t(fraction >> kFraction) * stride_minor] = color; };
  const auto next = [&] {
    p += stride_major;
    fraction += slope;
  };
  if (last < 3) [[unlikely]] {
    draw();
    for (int64_t k = 1; k <= last; ++k) next(), draw();
    return;
  }
  const auto four = [&] { draw(), next(), draw(), next(), draw(), next(), draw(); };
  for (int64_t steps = last >> 2; steps > 0; --steps) four(), next();
  // Back from pixel 4 * steps, where the steps ended, to pixel last - 3.
  const int64_t back = 3 - (last & 3);
  p -= back * stride_major;
  fraction -= uint64_t(back) * slope;
  four();
}

// A line with an end off the page, or on a page larger than the table.
void DrawClippedLine(PageView page, int x1, int y1, int x2, int y2, uint8_t color);

}  // namespace line_raster

inline void DrawLine(PageView page, int x1, int y1, int x2, int y2, uint8_t color) {
  using namespace line_raster;
  const unsigned width = unsigned(page.width), height = unsigned(page.height);
  const bool on_page = unsigned(x1) < width && unsigned(x2) < width && unsigned(y1) < height &&
                       unsigned(y2) < height && width <= unsigned(kTableSize) && height <= unsigned(kTableSize);
  if (!on_page) return DrawClippedLine(page, x1, y1, x2, y2, color);
  // Both ends on the page: the line lies on it whole, and its major is
  // below the page's larger side.
  const int dx = x2 - x1, dy = y2 - y1;
  const int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  // The strides of the two axes, swapped for a y-major line by masks
  // rather than a branch: whether a line is x-major follows no pattern.
  const int major = adx >= ady ? adx : ady, minor = adx >= ady ? ady : adx;
  const int64_t stride_x = dx < 0 ? -1 : 1, stride_y = dy < 0 ? -int64_t{page.width} : int64_t{page.width};
  const int64_t swap = (stride_x ^ stride_y) & -int64_t{adx < ady};
  Walk(page.pixels + int64_t{y1} * page.width + x1, major, kHalf, uint64_t(minor) * kReciprocals.of[major],
       stride_x ^ swap, stride_y ^ swap, color);
}

}  // namespace platform
