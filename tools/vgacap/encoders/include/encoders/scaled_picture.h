// A shown picture scaled to an output size, as the window scales it.
//
// The display's indices go through the window's sharp scaler (nearest
// neighbour up to a whole multiple, then linear down) into 32-bit pixels
// 0xAARRGGBB, opaque, with the picture placed as OutputGeometry says and
// black bars around it. The scaler redraws only what changed, and says where.
#pragma once

#include <cstdint>
#include <vector>

#include "encoders/output_size.h"
#include "machine/display.h"
#include "scaling/sharp_scale.h"

namespace vgacap {

class ScaledPicture {
 public:
  explicit ScaledPicture(const OutputGeometry& geometry);

  // Draws `picture`. Returns the bounding
  // rectangle of the output pixels that changed; w == 0 when none did. The
  // first call reports the whole output, bars included.
  platform::PixelRect Draw(const platform::OwnedPicture& picture);

  const OutputGeometry& geometry() const { return geometry_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }  // row-major, geometry().width a row

 private:
  OutputGeometry geometry_;
  std::vector<uint32_t> pixels_;
  platform::SharpScaler scaler_;
  int source_w_ = 0;
  int source_h_ = 0;
  bool drawn_ = false;
};

// The colour of a palette entry as ScaledPicture's pixels hold it.
inline uint32_t Argb(platform::Rgb8 c) { return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

}  // namespace vgacap
