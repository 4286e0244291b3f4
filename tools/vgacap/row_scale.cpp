#include "tools/vgacap/row_scale.h"

#include <cstdint>

#include "displays/scaling/four_three.h"

namespace vgacap {

std::vector<int> GifRowSources(int width, int height, Aspect aspect) {
  // The 4:3 frame as wide as the picture; a picture already taller keeps its
  // rows.
  const int four_three_rows = platform::FitFourThree(width, width).h;
  int rows = height;
  if (aspect == Aspect::kFourThree && four_three_rows > height) rows = four_three_rows;
  std::vector<int> sources(static_cast<size_t>(rows));
  for (int y = 0; y < rows; ++y) sources[size_t(y)] = int((int64_t(2 * y + 1) * height) / (2 * int64_t(rows)));
  return sources;
}

}  // namespace vgacap
