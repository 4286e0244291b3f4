// Straight lines on a page of one byte per pixel, clipped to the page.
//
// The raster is defined on the whole integer plane, so clipping never moves
// a pixel: along the major axis (x when |dx| >= |dy|), pixel i of the line
// from (x1, y1) lies at minor-axis offset floor((2 * i * minor + major) /
// (2 * major)) from the start, i = 0 .. major. Clipping only narrows the
// range of i, computed exactly from that formula, so the visible part of a
// clipped line is pixel for pixel the part of the whole line that falls on
// the page, and the work is proportional to the pixels drawn.
#pragma once

#include <cstdint>

namespace platform {

struct PageView {
  uint8_t* pixels;
  int width;
  int height;
};

void DrawLine(PageView page, int x1, int y1, int x2, int y2, uint8_t color);

}  // namespace platform
