#include <windows.h>
#include <timeapi.h>

#include <mutex>

#include "machine/interrupt_event.h"
#include "system_time.h"

namespace platform::system_time {
namespace {

// Windows 10 1803 and later: a timer that wakes within a fraction of a
// millisecond, with no change to the system's timer resolution.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

int64_t CounterFrequency() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return int64_t{f.QuadPart};
  }();
  return frequency;
}

// Older Windows: the system's timer resolution raised to 1 ms while the
// process runs (the default 15.6 ms would make every refresh late), and
// the normal waitable timer.
struct OneMillisecondTimerPeriod {
  OneMillisecondTimerPeriod() { timeBeginPeriod(1); }
  ~OneMillisecondTimerPeriod() { timeEndPeriod(1); }
};

bool HighResolutionTimers() {
  static const bool available = [] {
    HANDLE probe = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!probe) return false;
    CloseHandle(probe);
    return true;
  }();
  return available;
}

// Each thread that sleeps has a timer of its own, for the thread's life.
class ThreadTimer {
 public:
  ThreadTimer() {
    const DWORD flags = HighResolutionTimers() ? CREATE_WAITABLE_TIMER_HIGH_RESOLUTION : 0;
    handle_ = CreateWaitableTimerExW(nullptr, nullptr, flags, TIMER_ALL_ACCESS);
  }
  ~ThreadTimer() {
    if (handle_) CloseHandle(handle_);
  }
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace

int64_t MonotonicNs() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  const int64_t frequency = CounterFrequency();
  // In two parts, so that the product cannot overflow however long the
  // machine has been up.
  const int64_t seconds = counter.QuadPart / frequency;
  const int64_t rest = counter.QuadPart % frequency;
  return seconds * 1'000'000'000 + rest * 1'000'000'000 / frequency;
}

void PrepareSleeps() {
  if (HighResolutionTimers()) return;
  static std::once_flag once;
  std::call_once(once, [] { static OneMillisecondTimerPeriod period; });
}

bool SleepUntil(int64_t monotonic_ns) {
  const int64_t left_ns = monotonic_ns - MonotonicNs();
  if (left_ns <= 0) return true;
  thread_local ThreadTimer timer;
  HANDLE interrupt = InterruptEvent();
  if (!timer.handle()) {
    // No timer to be had: a plain wait on the interrupt, to the millisecond.
    return WaitForSingleObject(interrupt, DWORD((left_ns + 999'999) / 1'000'000)) != WAIT_OBJECT_0;
  }
  LARGE_INTEGER due;
  due.QuadPart = -((left_ns + 99) / 100);  // negative: relative, in 100 ns units
  if (!SetWaitableTimer(timer.handle(), &due, 0, nullptr, nullptr, FALSE)) {
    return WaitForSingleObject(interrupt, DWORD((left_ns + 999'999) / 1'000'000)) != WAIT_OBJECT_0;
  }
  const HANDLE handles[] = {timer.handle(), interrupt};
  const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  if (woke == WAIT_OBJECT_0 + 1) {
    CancelWaitableTimer(timer.handle());
    return false;
  }
  return true;
}

}  // namespace platform::system_time
