// The real clock on Windows: its sleeps on waitable timers end no earlier
// than asked, and an interrupt recorded on another thread (as the console's
// Ctrl+C handler does) ends a long one at once.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "machine/clock.h"
#include "machine/interrupt.h"

namespace {

constexpr int64_t kMs = 1'000'000;

TEST(WindowsClock, SleepsEndAtTheirDeadlineOrLater) {
  platform::RealClock clock;
  for (const bool precise : {false, true}) {
    for (const int64_t wait_ns : {int64_t{300'000}, 2 * kMs, 15 * kMs, 40 * kMs}) {
      SCOPED_TRACE(testing::Message() << (precise ? "precise " : "plain ") << wait_ns << " ns");
      const int64_t deadline = clock.NowNs() + wait_ns;
      clock.SleepUntil(deadline, precise);
      EXPECT_GE(clock.NowNs(), deadline);
    }
  }
}

TEST(WindowsClock, AnInterruptFromAnotherThreadEndsASleepAtOnce) {
  platform::InstallInterruptHandlers();
  platform::ClearPendingSignal();
  platform::RealClock clock;
  const int64_t start = clock.NowNs();
  std::thread console([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform::RecordInterrupt(SIGINT);
  });
  clock.SleepUntil(start + 20'000 * kMs, false);
  const int64_t slept = clock.NowNs() - start;
  console.join();
  EXPECT_EQ(platform::PendingSignal(), SIGINT);
  EXPECT_LT(slept, 10'000 * kMs) << "the sleep ran on to its deadline";
  // Once handled, the next sleep sleeps again.
  platform::ClearPendingSignal();
  const int64_t deadline = clock.NowNs() + 5 * kMs;
  clock.SleepUntil(deadline, false);
  EXPECT_GE(clock.NowNs(), deadline);
}

}  // namespace
