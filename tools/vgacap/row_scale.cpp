#include "tools/vgacap/row_scale.h"

#include <cstdint>

namespace vgacap {

std::vector<int> GifRowSources(int width, int height, Aspect aspect) {
  int rows = height;
  if (aspect == Aspect::kFourThree && width * 3 / 4 > height) rows = width * 3 / 4;
  std::vector<int> sources(static_cast<size_t>(rows));
  for (int y = 0; y < rows; ++y) sources[size_t(y)] = int((int64_t(2 * y + 1) * height) / (2 * int64_t(rows)));
  return sources;
}

}  // namespace vgacap
