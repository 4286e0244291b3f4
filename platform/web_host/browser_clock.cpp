#include "web_host/browser_clock.h"

namespace platform {

BrowserClock::BrowserClock(WallMs wall_ms, YieldMs yield_ms)
    : wall_ms_(wall_ms), yield_ms_(yield_ms), origin_ms_(wall_ms()) {}

int64_t BrowserClock::WallNs() const { return int64_t((wall_ms_() - origin_ms_) * 1e6); }

void BrowserClock::SleepUntil(int64_t deadline_ns, bool /*precise*/) {
  if (deadline_ns > now_ns_) now_ns_ = deadline_ns;
  int64_t wall_ns = WallNs();
  if (wall_ns - now_ns_ > kMaxLagNs) {
    // Emulated time never runs backwards: the wall clock's origin moves.
    const int64_t lag_ns = wall_ns - now_ns_;
    origin_ms_ += double(lag_ns) / 1e6;
    last_yield_wall_ns_ -= lag_ns;
    dropped_ns_ += lag_ns;
    wall_ns = now_ns_;
  }
  // Less than a millisecond ahead is not worth a trip through the browser's
  // timers, which take 4 ms at the least once nested; the next wait will
  // be further ahead and yield for both.
  const int64_t ahead_ns = now_ns_ - wall_ns;
  if (ahead_ns >= 1'000'000) {
    Yield(double(ahead_ns) / 1e6);
  } else if (wall_ns - last_yield_wall_ns_ > kMaxBusyNs) {
    Yield(0);
  }
}

void BrowserClock::Yield(double ms) {
  yield_ms_(ms);
  last_yield_wall_ns_ = WallNs();
}

}  // namespace platform
