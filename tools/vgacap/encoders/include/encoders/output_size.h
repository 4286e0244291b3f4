// The size of a picture output and where the picture sits in it.
//
// Every picture output has a base size: the display's width and, for the
// 4:3 aspect, the rows that give the picture the shape of the screen of the
// day (640 x 350 becomes 640 x 480, 320 x 200 becomes 320 x 240); with
// `--aspect raw` the display's own grid. `--scale N` makes the output N
// times the base size, filled by the picture. `--size WxH` makes it exactly
// W x H: the picture takes the largest rectangle of its shape (4:3, or the
// grid's own with raw) that fits, centred, and the bars beside it are black,
// as in the window. Without either, an output uses its own default scale
// (1 for everything but the 4:2:0 video formats, which need 2; see
// video_format.h).
#pragma once

#include <vector>

#include "encoders/encoder_settings.h"

namespace vgacap {

struct OutputGeometry {
  int width = 0;  // the whole output
  int height = 0;
  int x = 0;  // the picture's rectangle inside it
  int y = 0;
  int picture_width = 0;
  int picture_height = 0;
  bool operator==(const OutputGeometry&) const = default;
};

// `default_scale` applies when the request gives neither size nor scale.
OutputGeometry GeometryFor(int source_width, int source_height, Aspect aspect, const SizeRequest& request,
                           int default_scale);

// For each of `output_size` pixels along an axis, the source pixel nearest
// to its middle.
std::vector<int> NearestSources(int source_size, int output_size);

}  // namespace vgacap
