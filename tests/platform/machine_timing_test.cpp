// The machine's time on the virtual clock: the 70.086 Hz retrace schedule,
// the retrace wait, the millisecond delay, scan-out at every retrace, and
// runs ended from outside (signals, a closed window).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <utility>

#include "machine/interrupt.h"
#include "machine/program.h"
#include "machine/refresh.h"
#include "machine/vga_card.h"
#include "tests/support/recording_machine.h"

namespace {

using platform::RetraceStartNs;
using testing_support::RecordingMachine;

// Checks retrace numbers against exact nanosecond times, then runs a machine on a virtual clock,
// so expected times can be compared for equality without tolerances. A typical test moves the
// clock to an absolute time with SleepUntil, calls a wait or delay, and reads back the clock and
// the list of pictures shown. Tests that need graphics mode from the start share a fixture; the
// delay and interrupt tests build a machine per case. The interrupt tests raise real signals in
// this process, so the handlers must be installed before the first raise.
TEST(RetraceSchedule, SeventyHertzFromTheDotClock) {
  EXPECT_NEAR(platform::kRefreshHz, 70.086, 0.0005);
  EXPECT_EQ(RetraceStartNs(0), 0);
  EXPECT_EQ(RetraceStartNs(1007), 14'368'000'000);  // 1007 refreshes are 14.368 s exactly
  EXPECT_EQ(RetraceStartNs(70086), 999'995'678'252);  // rounded down
}

class GraphicsMachine : public ::testing::Test {
 protected:
  GraphicsMachine() : scope_(rm_.scope()) {
    std::string why;
    EXPECT_TRUE(machine().SwitchMode(platform::kMode640x350x16, why)) << why;
  }
  platform::Machine& machine() { return rm_.machine(); }
  int64_t now() { return rm_.clock().NowNs(); }

  // Declared before scope_, which is made from it: members are built in this order and destroyed
  // in reverse, so the scope ends while the machine still exists.
  RecordingMachine rm_{false};
  platform::MachineScope scope_;
};

TEST_F(GraphicsMachine, RetraceWaitReturnsAtTheNextRetraceStart) {
  struct Case {
    const char* name;
    int64_t offset_ns;  // where the wait begins, from the start of retrace k
    int64_t returns_at; // retrace k + this
  };
  // Starts are rounded down, so gaps between retraces differ by a nanosecond: 14,268,123 or
  // 14,268,124. Backing off by 2 stays inside the refresh with either.
  const int64_t period = RetraceStartNs(1001) - RetraceStartNs(1000);
  const Case cases[] = {
      {"just before a retrace", -1, 0},
      {"at the start of a retrace", 0, 1},
      {"inside a retrace", platform::kRetraceLengthNs / 2, 1},
      {"on the last nanosecond of a retrace", platform::kRetraceLengthNs - 1, 1},
      {"just after a retrace", platform::kRetraceLengthNs, 1},
      {"late in the refresh", period - 2, 1},
  };
  int64_t k = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rm_.clock().SleepUntil(RetraceStartNs(k) + c.offset_ns, false);
    machine().WaitRetraceStart();
    EXPECT_EQ(now(), RetraceStartNs(k + c.returns_at));
    // Each case ends at retrace k + 1 at the latest, so ten further on the next target still lies
    // ahead of the clock.
    k += 10;
  }
}

TEST_F(GraphicsMachine, EveryRetraceShowsThePictureOnce) {
  rm_.clock().SleepUntil(RetraceStartNs(40) + 5000, false);
  machine().TakeTurn();  // brings the display up to date
  const size_t before = rm_.shown().size();
  for (int i = 1; i <= 10; ++i) machine().WaitRetraceStart();
  // The ten waits end at retrace 50. Seven periods take 99.88 ms, so retraces 51 to 57 fit in the
  // delay, giving 41 to 57 in all.
  machine().DelayMs(100);  // 7 more retraces fall due inside the delay
  ASSERT_EQ(rm_.shown().size(), before + 17);
  for (size_t i = before; i < rm_.shown().size(); ++i) {
    const auto& shown = rm_.shown()[i];
    EXPECT_EQ(shown.refresh, 41 + int64_t(i - before));
    EXPECT_EQ(shown.at_ns, RetraceStartNs(shown.refresh)) << "shown at its own retrace";
  }
}

TEST_F(GraphicsMachine, ABusyProgramMissesRetracesWithoutReplayingThem) {
  machine().WaitRetraceStart();
  const int64_t last = rm_.shown().back().refresh;
  // Retraces last + 1 to last + 4 get no picture of their own; the wait first shows last + 5, then
  // its own, hence the second entry from the end below.
  rm_.clock().SleepUntil(RetraceStartNs(last + 5) + 10, false);  // busy through 5 retraces
  machine().WaitRetraceStart();
  ASSERT_GE(rm_.shown().size(), 2u);
  const auto& late = rm_.shown()[rm_.shown().size() - 2];
  EXPECT_EQ(late.refresh, last + 5) << "the newest retrace stands for the missed ones";
  EXPECT_EQ(rm_.shown().back().refresh, last + 6);
}

TEST(MachineDelay, EndsExactlyAfterTheGivenTime) {
  for (bool graphics : {false, true}) {
    for (int64_t ms : {1, 3, 3000}) {
      SCOPED_TRACE(std::string(graphics ? "graphics mode, " : "text mode, ") + std::to_string(ms) + " ms");
      RecordingMachine rm(false);
      auto scope = rm.scope();
      std::string why;
      if (graphics) {
        ASSERT_TRUE(rm.machine().SwitchMode(platform::kMode640x350x16, why));
      }
      rm.clock().SleepUntil(1'234'567, false);
      rm.machine().DelayMs(ms);
      EXPECT_EQ(rm.clock().NowNs(), 1'234'567 + ms * 1'000'000);
      if (graphics) {
        // After 3000 ms the clock reads 3001.23 ms and the next retrace is 211, at 3010.57 ms, so
        // 210 pictures are due. After 1 ms the next is retrace 1, so none are.
        EXPECT_EQ(rm.shown().size(), size_t(platform::RetraceAfter(rm.clock().NowNs()) - 1));
      }
    }
  }
}

TEST(MachineInterrupt, APendingSignalEndsTheRunAtTheNextWait) {
  platform::InstallInterruptHandlers();
  // The statuses are 128 plus the signal number: 2 for SIGINT, 15 for SIGTERM.
  for (auto [signal_number, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(signal_number);
    RecordingMachine rm(false);
    auto scope = rm.scope();
    std::raise(signal_number);
    try {
      rm.machine().DelayMs(1000);
      ADD_FAILURE() << "the wait went on";
    } catch (const platform::RunInterrupted& interrupted) {
      EXPECT_EQ(interrupted.exit_status, status);
    }
    EXPECT_EQ(rm.clock().NowNs(), 0) << "no time passed";
    // A signal left pending would throw again here.
    EXPECT_NO_THROW(rm.machine().DelayMs(1)) << "the signal is handled once";
  }
  // A program run on the machine ends with the status, whatever it was doing.
  RecordingMachine rm(false);
  // The body would return 0, so 130 can come only from the interrupted wait, turned into a status
  // by RunOnMachine instead of escaping as an exception.
  const int status = platform::RunOnMachine(rm.machine(), [] {
    std::raise(SIGINT);
    platform::Machine::Current().WaitRetraceStart();
    return 0;
  });
  EXPECT_EQ(status, 130);
}

}  // namespace
