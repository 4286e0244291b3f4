// The VGA refresh as the programs see it.
//
// Both graphics modes used here run the 25.175 MHz dot clock over 800 dots by
// 449 lines, so a refresh lasts 800 * 449 / 25.175 MHz = 14.268 ms (70.086 Hz).
// A vertical retrace starts each refresh and lasts two lines (63.6 us). Retrace
// k starts at k * 359200 / 25.175e6 s after power-on; computing that from k
// with integers keeps the schedule exact over any run length.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int64_t kDotsPerRefresh = int64_t{800} * 449;
inline constexpr int64_t kDotClockHz = 25'175'000;
inline constexpr int64_t kRetraceLengthNs = int64_t{2} * 800 * 1'000'000'000 / kDotClockHz;
inline constexpr double kRefreshHz = double(kDotClockHz) / double(kDotsPerRefresh);

// Start of retrace k, in nanoseconds (rounded down).
constexpr int64_t RetraceStartNs(int64_t k) {
  // k * 359200 * 1e9 / 25175000 = k * 14368000000 / 1007, exact for k < 6e8.
  return k * 14'368'000'000LL / 1007;
}

// The first retrace that starts strictly after `t_ns`.
constexpr int64_t RetraceAfter(int64_t t_ns) {
  int64_t k = t_ns * 1007 / 14'368'000'000LL;
  while (RetraceStartNs(k) <= t_ns) ++k;
  return k;
}

}  // namespace platform
