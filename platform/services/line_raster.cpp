#include "services/line_raster.h"

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

// Floor and ceiling of a / b for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Range [lo, hi] of i in [0, major] for which start + dir * offset(i) lies in
// [0, limit - 1], where offset(i) = floor((2 i minor + major) / (2 major)).
// Returns false when the range is empty.
bool MinorRange(int64_t start, int dir, int64_t major, int64_t minor, int64_t limit, int64_t& lo, int64_t& hi) {
  // Offsets allowed: [need_lo, need_hi].
  int64_t need_lo, need_hi;
  if (dir > 0) {
    need_lo = -start;
    need_hi = limit - 1 - start;
  } else {
    need_lo = start - (limit - 1);
    need_hi = start;
  }
  need_lo = std::max<int64_t>(need_lo, 0);
  if (need_hi < need_lo) return false;
  if (minor == 0) {  // offset is always 0
    lo = 0;
    hi = major;
    return need_lo == 0;
  }
  // offset(i) >= t  <=>  i >= ceil((2t - 1) major / (2 minor))
  lo = need_lo == 0 ? 0 : CeilDiv((2 * need_lo - 1) * major, 2 * minor);
  // offset(i) <= u  <=>  i <  (2u + 1) major / (2 minor)
  hi = CeilDiv((2 * need_hi + 1) * major, 2 * minor) - 1;
  lo = std::max<int64_t>(lo, 0);
  hi = std::min<int64_t>(hi, major);
  return lo <= hi;
}

// Range of i for which the major coordinate start + dir * i is on the page.
bool MajorRange(int64_t start, int dir, int64_t major, int64_t limit, int64_t& lo, int64_t& hi) {
  if (dir > 0) {
    lo = -start;
    hi = limit - 1 - start;
  } else {
    lo = start - (limit - 1);
    hi = start;
  }
  lo = std::max<int64_t>(lo, 0);
  hi = std::min<int64_t>(hi, major);
  return lo <= hi;
}

// Draws pixels lo .. hi of a line whose pixel lo is at `p`: each step moves
// one pixel along the major axis, and one along the minor axis too whenever
// the running remainder of 2 i minor + major over 2 major carries.
void Walk(uint8_t* p, int64_t lo, int64_t hi, int64_t rem, int64_t minor, int64_t den, int64_t stride_major,
          int64_t stride_minor, uint8_t color) {
  const int64_t rise = 2 * minor;
  const int64_t stride_both = stride_major + stride_minor;
  for (int64_t i = lo;; ++i) {
    *p = color;
    if (i == hi) break;
    // Both outcomes are worked out and one is picked, without a branch: a
    // line's carries follow its slope, a pattern no predictor learns from
    // one line of a few pixels.
    const int64_t stepped = rem + rise;
    const int64_t carried = stepped - den;
    const bool carry = __builtin_expect_with_probability(carried >= 0, 1, 0.5);
    rem = carry ? carried : stepped;
    p += carry ? stride_both : stride_major;
  }
}

}  // namespace

void DrawLine(PageView page, int x1, int y1, int x2, int y2, uint8_t color) {
  const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const bool x_major = adx >= ady;
  const int64_t major = x_major ? adx : ady, minor = x_major ? ady : adx;
  const int step_major = x_major ? sx : sy, step_minor = x_major ? sy : sx;
  const int64_t stride_major = x_major ? step_major : int64_t{step_major} * page.width;
  const int64_t stride_minor = x_major ? int64_t{step_minor} * page.width : step_minor;
  const int64_t den = 2 * std::max<int64_t>(major, 1);  // den is 2 for a single point

  // A line with both ends on the page lies on it whole: every pixel is drawn,
  // from the first end, with the remainder of pixel 0 (num = major).
  const auto on_page = [&page](int x, int y) { return x >= 0 && x < page.width && y >= 0 && y < page.height; };
  if (on_page(x1, y1) && on_page(x2, y2)) {
    Walk(page.pixels + int64_t{y1} * page.width + x1, 0, major, major, minor, den, stride_major, stride_minor, color);
    return;
  }

  int64_t lo1, hi1, lo2, hi2;
  bool ok;
  if (x_major) {
    ok = MajorRange(x1, sx, major, page.width, lo1, hi1) && MinorRange(y1, sy, major, minor, page.height, lo2, hi2);
  } else {
    ok = MajorRange(y1, sy, major, page.height, lo1, hi1) && MinorRange(x1, sx, major, minor, page.width, lo2, hi2);
  }
  if (!ok) return;
  const int64_t lo = std::max(lo1, lo2), hi = std::min(hi1, hi2);
  if (lo > hi) return;

  // Incremental error from pixel lo on: offset = floor(num / den) with
  // num = 2 i minor + major.
  const int64_t num = 2 * lo * minor + major;
  const int64_t offset = num / den;
  const int64_t mx = x_major ? int64_t{x1} + sx * lo : int64_t{y1} + sy * lo;  // major coordinate
  const int64_t mn = x_major ? int64_t{y1} + sy * offset : int64_t{x1} + sx * offset;  // minor coordinate
  uint8_t* p = x_major ? page.pixels + mn * page.width + mx : page.pixels + mx * page.width + mn;
  Walk(p, lo, hi, num % den, minor, den, stride_major, stride_minor, color);
}

}  // namespace platform
