// Monotonic time and waiting.
//
// One interface, two clocks. The real clock reads the system's monotonic
// clock and sleeps; the virtual clock only moves forward when somebody
// waits on it, so a whole run takes as long as the drawing does and comes
// out the same every time.
// Times are nanoseconds since the clock was made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;

  virtual int64_t NowNs() = 0;

  // Returns at `deadline_ns` or later, or earlier when a signal arrives
  // (the caller re-checks the time). `precise` asks for a return within a few
  // microseconds of the deadline, at the price of a short spin at the end;
  // without it the wait only sleeps and may overshoot by the kernel's latency.
  virtual void SleepUntil(int64_t deadline_ns, bool precise) = 0;
};

// A precise wait sleeps until shortly before its deadline and spins the
// rest. How much before is learnt from how late this machine's sleeps wake:
// measured with a few short sleeps inside the first precise waits, then
// kept up to date from the precise waits themselves, so a loaded machine gets a wider margin and a quiet one
// spins for a few microseconds only.
class RealClock final : public Clock {
 public:
  RealClock();
  int64_t NowNs() override;
  void SleepUntil(int64_t deadline_ns, bool precise) override;

  // How long before a precise deadline the sleep ends (for tools and tests).
  int64_t spin_margin_ns() const { return margin_ns_; }

 private:
  // Sleeps until `until_ns` on this clock; false when a signal woke it.
  bool SleepTo(int64_t until_ns);
  void RecordWakeLatency(int64_t latency_ns);
  // Measures wake-ups with short sleeps, within a wait until `deadline_ns`.
  void Calibrate(int64_t deadline_ns);

  static constexpr size_t kLatencySamples = 32;
  int64_t origin_ns_;
  int64_t margin_ns_;  // the widest until wake-ups are measured
  int calibration_sleeps_ = 0;
  std::array<int64_t, kLatencySamples> latencies_{};  // the most recent wake-ups, a ring
  size_t latency_count_ = 0;                           // recorded in all
};

class VirtualClock final : public Clock {
 public:
  int64_t NowNs() override { return now_ns_; }
  void SleepUntil(int64_t deadline_ns, bool /*precise*/) override {
    if (deadline_ns > now_ns_) now_ns_ = deadline_ns;
  }

 private:
  int64_t now_ns_ = 0;
};

}  // namespace platform
