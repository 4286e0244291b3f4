// The clock of a program running in a web page.
//
// A page must not block: the browser draws, handles input and runs timers
// only while the program has handed control back. So emulated time moves as
// on the virtual clock, straight to each deadline, and the program yields
// to the browser only when emulated time has got ahead of the wall clock,
// for as long as it is ahead. Drawing takes no emulated time, so the
// program's timing is exactly the machine's, and a run lasts its ideal
// length plus whatever the yields overshoot at their end (the next wait is
// measured from the wall clock again, so overshoots do not add up).
//
// When the wall clock gets far ahead (the tab was hidden and its timers
// throttled, or the page stalled), the clock forgets the lost time and
// carries on from where it was, rather than rushing through the backlog.
// And when the page is too slow to keep up at all, the program still
// yields now and then, so the page never freezes.
#pragma once

#include <cstdint>

#include "machine/clock.h"

namespace platform {

class BrowserClock final : public Clock {
 public:
  // Milliseconds on a monotonic wall clock (performance.now() in a page).
  using WallMs = double (*)();
  // Hands control to the browser for about `ms` milliseconds; may return
  // sooner (the run was stopped) or later (timer clamping, a busy page).
  using YieldMs = void (*)(double ms);

  // How far the wall clock may get ahead before the lost time is dropped.
  // Longer than any stall of a busy page, shorter than anyone would see as
  // the demo racing.
  static constexpr int64_t kMaxLagNs = 250'000'000;
  // The longest the program keeps the browser waiting when it is behind.
  static constexpr int64_t kMaxBusyNs = 100'000'000;

  BrowserClock(WallMs wall_ms, YieldMs yield_ms);

  int64_t NowNs() override { return now_ns_; }
  void SleepUntil(int64_t deadline_ns, bool precise) override;

  // Wall time dropped so far after stalls (for tests and measurements).
  int64_t dropped_ns() const { return dropped_ns_; }

 private:
  int64_t WallNs() const;
  void Yield(double ms);

  WallMs wall_ms_;
  YieldMs yield_ms_;
  double origin_ms_;
  int64_t now_ns_ = 0;
  int64_t dropped_ns_ = 0;
  int64_t last_yield_wall_ns_ = 0;
};

}  // namespace platform
