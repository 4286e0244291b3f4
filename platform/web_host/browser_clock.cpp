/*
 * Turns waits into browser yields, measuring time from construction.
 */
#include "web_host/browser_clock.h"

namespace platform {

BrowserClock::BrowserClock(WallMs wall_ms, YieldMs yield_ms)
    : wall_ms_(wall_ms), yield_ms_(yield_ms), origin_ms_(wall_ms()) {}

int64_t BrowserClock::NowNs() { return int64_t((wall_ms_() - origin_ms_) * 1e6); }

void BrowserClock::SleepUntil(int64_t deadline_ns, bool /*precise*/) {
  const int64_t now_ns = NowNs();
  const int64_t ahead_ns = deadline_ns - now_ns;
  // A deadline 0.4 ms ahead returns at once unless over 100 ms have passed since the last yield.
  if (ahead_ns >= kMinYieldNs) {
    Yield(double(ahead_ns) / 1e6);
  } else if (now_ns - last_yield_ns_ > kMaxBusyNs) {
    Yield(0);
  }
}

void BrowserClock::Yield(double ms) {
  yield_ms_(ms);
  // Read after the yield, so time spent in the browser does not count as busy.
  last_yield_ns_ = NowNs();
}

}  // namespace platform
