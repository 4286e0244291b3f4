/*
 * Works out how large an output is, where the picture sits in it, and which source pixel each
 * output pixel takes. A requested width wins over a scale, and only then can there be bars, since
 * a scale makes the output exactly as large as the picture.
 */
#include "encoders/output_size.h"

#include <algorithm>
#include <cstdint>

#include "scaling/four_three.h"

namespace vgacap {

OutputGeometry GeometryFor(int source_width, int source_height, Aspect aspect, const SizeRequest& request,
                           int default_scale) {
  // The shape, as a base size at scale 1: the 4:3 frame as wide as the
  // picture (a picture already taller keeps its rows).
  const bool four_three = aspect == Aspect::kFourThree;
  const int base_w = source_width;
  const int base_h = four_three ? std::max(source_height, platform::FitFourThree(base_w, base_w).h) : source_height;

  OutputGeometry g;
  if (request.width > 0) {
    g.width = request.width;
    g.height = request.height;
    if (four_three && base_h != source_height) {
      const platform::FitRect fit = platform::FitFourThree(g.width, g.height);
      g.x = fit.x;
      g.y = fit.y;
      g.picture_width = std::max(1, fit.w);
      g.picture_height = std::max(1, fit.h);
      return g;
    }
    // The largest rectangle of the base's shape, to the nearest pixel.
    g.picture_width =
        int(std::min<int64_t>(g.width, (int64_t{g.height} * base_w * 2 + base_h) / (2 * int64_t{base_h})));
    // Adding half the divisor rounds to nearest. A raw 320 x 200 picture in 1000 x 1000 gets width
    // min(1000, 1600) = 1000, then height 400320 / 640 = 625, and so y = 187.
    g.picture_height =
        int(std::min<int64_t>(g.height, (int64_t{g.picture_width} * base_h * 2 + base_w) / (2 * int64_t{base_w})));
    g.picture_width = std::max(1, g.picture_width);
    g.picture_height = std::max(1, g.picture_height);
    g.x = (g.width - g.picture_width) / 2;
    g.y = (g.height - g.picture_height) / 2;
    return g;
  }
  const int scale = request.scale > 0 ? request.scale : default_scale;
  g.width = g.picture_width = base_w * scale;
  g.height = g.picture_height = base_h * scale;
  return g;
}

std::vector<int> NearestSources(int source_size, int output_size) {
  std::vector<int> sources(static_cast<size_t>(std::max(0, output_size)));
  // Each output pixel samples at its centre: 4 sources to 2 outputs gives 1 and 3, and 3 to 6
  // gives 0 0 1 1 2 2.
  for (int i = 0; i < output_size; ++i)
    sources[size_t(i)] = int((int64_t(2 * i + 1) * source_size) / (2 * int64_t(output_size)));
  return sources;
}

}  // namespace vgacap
