#include "scaling/four_three.h"

#include <algorithm>
#include <cstdint>

namespace platform {

FitRect FitFourThree(int area_w, int area_h, int unit_height) {
  FitRect r;
  if (area_w <= 0 || area_h <= 0 || unit_height <= 0) return r;
  // Width : height in units is 4 * unit_height : 3. Each side is rounded to
  // the nearest unit (so that 133 x 50 and not 132 x 50 cells fills a
  // 160 x 50 terminal), the height from the width as rounded.
  const int64_t aspect_w = 4 * int64_t{unit_height}, aspect_h = 3;
  r.w = int(std::min<int64_t>(area_w, (int64_t{area_h} * aspect_w * 2 + aspect_h) / (2 * aspect_h)));
  r.h = int(std::min<int64_t>(area_h, (int64_t{r.w} * aspect_h * 2 + aspect_w) / (2 * aspect_w)));
  r.x = (area_w - r.w) / 2;
  r.y = (area_h - r.h) / 2;
  return r;
}

}  // namespace platform
