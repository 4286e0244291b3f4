#include "services/line_raster.h"

#include <algorithm>

// Why the fixed-point offset is exact. The true offset of pixel i is
// floor(t) with t = i minor / major + 1/2, a multiple of 1 / (2 major), so
// the fraction of t is at most 1 - 1 / (2 major). The fixed-point value is
// (i slope + 2^39) / 2^40 = t + i e / 2^40, where e = slope - minor 2^40 /
// major is the slope's excess; the floor stays exact as long as
// 0 <= i e / 2^40 < 1 / (2 major), and i <= major.
//
// - From the table, slope = minor (floor(2^40 / major) + 1), so 0 < e <=
//   minor <= major, and the condition holds while 2 major^3 < 2^40: for
//   every major in the table.
// - Longer lines (only ever partly on a page) take slope = floor(q) + 1,
//   where q is the double quotient minor 2^40 / major (the dividend is
//   exact, and q is within a rounding of the true quotient, never below its
//   floor), so 0 < e < 2, and the condition holds while 4 major^2 < 2^40:
//   for every line of 16-bit end points (major < 2^17).

namespace platform::line_raster {
namespace {

// Floor and ceiling of a / b for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// The offsets d >= 0 for which start + dir * d lies in [0, limit - 1]:
// [lo, hi], empty when hi < lo.
struct OffsetRange {
  int64_t lo, hi;
};
OffsetRange OffsetsOnPage(int64_t start, int dir, int64_t limit) {
  const OffsetRange r = dir > 0 ? OffsetRange{-start, limit - 1 - start} : OffsetRange{start - (limit - 1), start};
  return {std::max<int64_t>(r.lo, 0), r.hi};
}

// Range [lo, hi] of i in [0, major] for which start + dir * offset(i) lies in
// [0, limit - 1], where offset(i) = floor((2 i minor + major) / (2 major)).
// Returns false when the range is empty.
bool MinorRange(int64_t start, int dir, int64_t major, int64_t minor, int64_t limit, int64_t& lo, int64_t& hi) {
  const OffsetRange need = OffsetsOnPage(start, dir, limit);
  if (need.hi < need.lo) return false;
  if (minor == 0) {  // offset is always 0
    lo = 0;
    hi = major;
    return need.lo == 0;
  }
  // offset(i) >= t  <=>  i >= ceil((2t - 1) major / (2 minor))
  lo = need.lo == 0 ? 0 : CeilDiv((2 * need.lo - 1) * major, 2 * minor);
  // offset(i) <= u  <=>  i <  (2u + 1) major / (2 minor)
  hi = CeilDiv((2 * need.hi + 1) * major, 2 * minor) - 1;
  lo = std::max<int64_t>(lo, 0);
  hi = std::min<int64_t>(hi, major);
  return lo <= hi;
}

// Range of i for which the major coordinate start + dir * i is on the page.
bool MajorRange(int64_t start, int dir, int64_t major, int64_t limit, int64_t& lo, int64_t& hi) {
  const OffsetRange on = OffsetsOnPage(start, dir, limit);
  lo = on.lo;
  hi = std::min<int64_t>(on.hi, major);
  return lo <= hi;
}

uint64_t Slope(int64_t major, int64_t minor) {
  if (major < kTableSize) return uint64_t(minor) * kReciprocals.of[major];
  const double q = double(minor << kFraction) / double(major);
  return uint64_t(q) + 1;
}

}  // namespace

void DrawClippedLine(PageView page, int x1, int y1, int x2, int y2, uint8_t color) {
  const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool x_major = adx >= ady;
  const int64_t major = x_major ? adx : ady, minor = x_major ? ady : adx;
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

  const int64_t stride_x = sx, stride_y = int64_t{sy} * page.width;
  const int64_t stride_major = x_major ? stride_x : stride_y, stride_minor = x_major ? stride_y : stride_x;
  const uint64_t slope = Slope(major, minor);
  // Pixel lo, the first on the page, and its fraction.
  const uint64_t fixed = uint64_t(lo) * slope + kHalf;
  const int64_t offset = int64_t(fixed >> kFraction);
  const int64_t first = int64_t{y1} * page.width + x1 + lo * stride_major + offset * stride_minor;
  Walk(page.pixels + first, hi - lo, fixed - (uint64_t(offset) << kFraction), slope, stride_major, stride_minor,
       color);
}

}  // namespace platform::line_raster
