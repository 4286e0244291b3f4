#include "host/end_watchdog.h"

#include <time.h>
#include <unistd.h>

#include <thread>

#include "machine/interrupt.h"

namespace platform {
namespace {

// How long the program's thread has to end the run after the signal, and
// how often the watch looks.
constexpr int64_t kGraceNs = 1'000'000'000;
constexpr int64_t kLookEveryNs = 50'000'000;

int64_t NowNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

[[noreturn]] void Watch() {
  // The signals stay the program's thread's: they wake its waits.
  BlockRunSignalsOnThisThread();
  int64_t asked_at_ns = -1;
  for (;;) {
    const timespec pause{0, long(kLookEveryNs)};
    ::nanosleep(&pause, nullptr);
    const int signal_number = EndRequestedBy();
    if (signal_number == 0) continue;
    const int64_t now = NowNs();
    if (asked_at_ns < 0) asked_at_ns = now;
    if (now - asked_at_ns < kGraceNs) continue;
    RunEmergencyRestore();
    ::_exit(ExitStatusForSignal(signal_number));
  }
}

}  // namespace

void StartEndWatchdog() {
  static bool started = false;
  if (started) return;
  started = true;
  std::thread(Watch).detach();
}

}  // namespace platform
