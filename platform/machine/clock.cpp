#include "machine/clock.h"

#include <algorithm>

#include "system_time.h"

namespace platform {
namespace {

// Bounds of the spin margin: below a few microseconds the spin would start
// after most wake-ups anyway; above 2 ms a 3 ms wait would be mostly spin.
constexpr int64_t kMinMarginNs = 5'000;
constexpr int64_t kMaxMarginNs = 2'000'000;

// The margin covers this share of recent wake-ups: the later ones return a
// little late instead of making every wait spin longer (the machine makes
// up a late delay in the next ones). Half: on a busy machine most wake-ups
// are still prompt but a good share come hundreds of microseconds late,
// and a margin that covered those would spin that long at every wait, on
// processors that other work is waiting for, which then takes the spinning
// one away for whole time slices.
constexpr double kCoveredShare = 0.5;

// The first measurement: this many short sleeps, each this long, taken
// out of the first precise waits that have room for them (a program's
// opening pause, or its first delays), so that making the clock costs no
// time of the run.
constexpr int kCalibrationSleeps = 12;
constexpr int64_t kCalibrationSleepNs = 100'000;

}  // namespace

RealClock::RealClock() : origin_ns_(system_time::MonotonicNs()), margin_ns_(kMaxMarginNs) {
  system_time::PrepareSleeps();
}

void RealClock::Calibrate(int64_t deadline_ns) {
  // Short sleeps, as many as the wait has room for before its own spin
  // would start at the widest margin.
  while (calibration_sleeps_ < kCalibrationSleeps &&
         NowNs() + kCalibrationSleepNs + kMaxMarginNs < deadline_ns) {
    ++calibration_sleeps_;
    const int64_t target = NowNs() + kCalibrationSleepNs;
    if (!SleepTo(target)) return;  // a signal: the caller looks at it
    RecordWakeLatency(NowNs() - target);
  }
}

int64_t RealClock::NowNs() { return system_time::MonotonicNs() - origin_ns_; }

bool RealClock::SleepTo(int64_t until_ns) { return system_time::SleepUntil(origin_ns_ + until_ns); }

void RealClock::RecordWakeLatency(int64_t latency_ns) {
  latencies_[latency_count_ % kLatencySamples] = std::max<int64_t>(latency_ns, 0);
  ++latency_count_;
  // Recomputed every few samples; a sort of 32 numbers is cheap beside a sleep.
  if (latency_count_ % 4 != 0) return;
  const size_t n = std::min(latency_count_, kLatencySamples);
  std::array<int64_t, kLatencySamples> sorted = latencies_;
  const auto nth = sorted.begin() + ptrdiff_t(double(n - 1) * kCoveredShare);
  std::nth_element(sorted.begin(), nth, sorted.begin() + ptrdiff_t(n));
  margin_ns_ = std::clamp<int64_t>(*nth, kMinMarginNs, kMaxMarginNs);
}

void RealClock::SleepUntil(int64_t deadline_ns, bool precise) {
  if (precise && calibration_sleeps_ < kCalibrationSleeps) Calibrate(deadline_ns);
  const int64_t sleep_until = precise ? deadline_ns - margin_ns_ : deadline_ns;
  if (NowNs() < sleep_until) {
    // EINTR returns early on purpose: the caller checks for a pending signal.
    if (!SleepTo(sleep_until)) return;
    if (precise) RecordWakeLatency(NowNs() - sleep_until);
  }
  // The spin keeps the processor: yielding would hand it to any thread of
  // this process that is ready to run (the terminal display's drawing
  // thread), for a whole time slice of several milliseconds.
  if (precise) {
    while (NowNs() < deadline_ns) {
    }
  }
}

}  // namespace platform
