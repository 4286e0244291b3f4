// The wall clock of a page, under the player's paced clock.
//
// A page must not block: the browser draws, handles input and runs timers
// only while the program has handed control back. So a wait here is a yield
// to the browser (through ASYNCIFY) for as long as the deadline is ahead of
// performance.now(). The paced clock above keeps emulated time exact and
// drops the time lost to a long stall (a hidden tab); this clock only
// decides when handing control back is worth it:
//   - less than kMinYieldNs ahead is not: a trip through the browser's
//     timers takes 4 ms at the least once nested, and the next wait, further
//     ahead, yields for both (so a wait may return before its deadline);
//   - when the page cannot keep up and is never ahead, it still yields at
//     least every kMaxBusyNs, so the page never freezes.
#pragma once

#include <cstdint>

#include "machine/clock.h"

namespace platform {

class BrowserClock final : public Clock {
 public:
  // Milliseconds on a monotonic wall clock (performance.now() in a page).
  using WallMs = double (*)();
  // Hands control to the browser for about `ms` milliseconds; may return
  // sooner (a command woke it) or later (timer clamping, a busy page).
  using YieldMs = void (*)(double ms);

  static constexpr int64_t kMinYieldNs = 1'000'000;
  static constexpr int64_t kMaxBusyNs = 100'000'000;

  BrowserClock(WallMs wall_ms, YieldMs yield_ms);

  // Nanoseconds since the clock was made.
  int64_t NowNs() override;
  void SleepUntil(int64_t deadline_ns, bool precise) override;

 private:
  void Yield(double ms);

  WallMs wall_ms_;
  YieldMs yield_ms_;
  double origin_ms_;
  int64_t last_yield_ns_ = 0;
};

}  // namespace platform
