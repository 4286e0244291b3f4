#include "host/end_watchdog.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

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

// The watch's stack: it calls little. A thread's default stack (8 MB of
// address space) would count against a run whose address space is capped.
constexpr size_t kStackBytes = 64 * 1024;

void* Watch(void*) {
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
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return;
  ::pthread_attr_setstacksize(&attributes, kStackBytes);
  ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  // Without the thread (no memory for it) a stuck run waits as before.
  if (::pthread_create(&thread, &attributes, Watch, nullptr) != 0) started = false;
  ::pthread_attr_destroy(&attributes);
}

}  // namespace platform
