#include "machine/clock.h"

#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace platform {
namespace {

// How long before a precise deadline the sleep hands over to a spin. Linux
// wakes a sleeper tens of microseconds late; 150 us of spin per wait covers
// that with margin while keeping a 3 ms wait more than 90 % idle.
constexpr int64_t kSpinWindowNs = 150'000;

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

RealClock::RealClock() : origin_ns_(MonotonicNs()) {
  // The default 50 us timer slack would be added to every wake-up.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

int64_t RealClock::NowNs() { return MonotonicNs() - origin_ns_; }

void RealClock::SleepUntil(int64_t deadline_ns, bool precise) {
  const int64_t sleep_until = precise ? deadline_ns - kSpinWindowNs : deadline_ns;
  if (NowNs() < sleep_until) {
    const int64_t absolute = origin_ns_ + sleep_until;
    timespec ts{};
    ts.tv_sec = absolute / 1'000'000'000;
    ts.tv_nsec = absolute % 1'000'000'000;
    // EINTR returns early on purpose: the caller checks for a pending signal.
    if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) return;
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
