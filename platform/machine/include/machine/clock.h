// Monotonic time and waiting.
//
// One interface, two clocks. The real clock reads CLOCK_MONOTONIC and sleeps;
// the virtual clock only moves forward when somebody waits on it, so a whole
// run takes as long as the drawing does and comes out the same every time.
// Times are nanoseconds since the clock was made.
#pragma once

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

class RealClock final : public Clock {
 public:
  RealClock();
  int64_t NowNs() override;
  void SleepUntil(int64_t deadline_ns, bool precise) override;

 private:
  int64_t origin_ns_;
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
