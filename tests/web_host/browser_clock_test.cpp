// The page's wall clock on a pretend page: a wall clock that the test
// moves, and yields that advance it the way the browser's timers do (late,
// and at least 4 ms). What matters: it yields only when a deadline is at
// least a millisecond ahead, and at least every tenth of a second when the
// page cannot keep up; under the paced clock, timer overshoot never adds up
// over a run, and the pictures are the virtual clock's.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bobtrail/program_flow.h"
#include "machine/paced_clock.h"
#include "machine/program.h"
#include "tests/support/recording_machine.h"
#include "wavemesh/frame_loop.h"
#include "web_host/browser_clock.h"

namespace {

using platform::BrowserClock;
using platform::PacedClock;

// The page: wall time in ms, the yields asked for, and how late a timer
// fires (the browser clamps nested timers to 4 ms).
struct Page {
  double wall_ms = 1000.0;
  double timer_floor_ms = 4.0;
  double busy_ms_per_wait = 0.0;  // the program's own work between waits
  std::vector<double> yields;
};
Page* g_page = nullptr;

double WallMs() { return g_page->wall_ms; }
void YieldMs(double ms) {
  g_page->yields.push_back(ms);
  g_page->wall_ms += std::max(ms, g_page->timer_floor_ms);
}

class BrowserClockTest : public ::testing::Test {
 protected:
  BrowserClockTest() { g_page = &page_; }
  ~BrowserClockTest() override { g_page = nullptr; }

  // Waits `count` times for `step_ns` each, the program busy in between.
  void Waits(platform::Clock& clock, int count, int64_t step_ns) {
    for (int i = 0; i < count; ++i) {
      page_.wall_ms += page_.busy_ms_per_wait;
      clock.SleepUntil(clock.NowNs() + step_ns, true);
    }
  }

  Page page_;
};

TEST_F(BrowserClockTest, YieldsOnlyForAMillisecondOrMoreAhead) {
  BrowserClock clock(WallMs, YieldMs);
  EXPECT_EQ(clock.NowNs(), 0);
  clock.SleepUntil(500'000, true);  // half a millisecond ahead: not worth a timer
  clock.SleepUntil(-3'000'000, true);  // behind
  EXPECT_TRUE(page_.yields.empty());
  clock.SleepUntil(3'000'000, true);
  ASSERT_EQ(page_.yields.size(), 1u);
  EXPECT_DOUBLE_EQ(page_.yields[0], 3.0);
  EXPECT_EQ(clock.NowNs(), 4'000'000);  // the timer fired 1 ms late
  clock.SleepUntil(6'000'000, true);
  ASSERT_EQ(page_.yields.size(), 2u);
  EXPECT_DOUBLE_EQ(page_.yields[1], 2.0);
}

TEST_F(BrowserClockTest, APageTooSlowToKeepUpStillYieldsNowAndThen) {
  // Every 3 ms wait costs 5 ms of work: the paced clock is never ahead,
  // but the browser still gets control at least every tenth of a second.
  page_.busy_ms_per_wait = 5.0;
  page_.timer_floor_ms = 0.0;
  BrowserClock browser(WallMs, YieldMs);
  PacedClock clock(browser);
  const double start = page_.wall_ms;
  Waits(clock, 400, 3'000'000);
  const double wall_ms = page_.wall_ms - start;
  EXPECT_GE(double(page_.yields.size()), wall_ms / (BrowserClock::kMaxBusyNs / 1e6) - 1);
}

TEST_F(BrowserClockTest, TimerOvershootDoesNotAddUpOverARun) {
  // 5000 waits of 3 ms with 4 ms timers, as bobtrail's run: the wall time
  // ends within one timer of the emulated 15 s, not at 5000 x 4 ms.
  const double start = page_.wall_ms;
  page_.busy_ms_per_wait = 0.05;
  BrowserClock browser(WallMs, YieldMs);
  PacedClock clock(browser);
  Waits(clock, 5000, 3'000'000);
  EXPECT_EQ(clock.NowNs(), 15'000'000'000);
  EXPECT_GE(page_.wall_ms - start, 15'000.0 - 1.0);
  EXPECT_LE(page_.wall_ms - start, 15'000.0 + page_.timer_floor_ms);
  EXPECT_EQ(clock.dropped_ns(), 0);
}

// FNV-1a digests of every picture a recorder is shown, with its retrace.
std::vector<std::pair<int64_t, uint64_t>> PicturesShown(platform::Clock& clock, const char* name,
                                                        platform::ProgramEntry entry) {
  std::vector<std::pair<int64_t, uint64_t>> shown;
  platform::Machine machine(platform::RecordingMachineConfig(
      name, clock, [&](const platform::Picture& picture, int64_t refresh) {
        shown.emplace_back(refresh, testing_support::PictureHash(picture.pixels));
      }));
  EXPECT_EQ(platform::RunOnMachine(machine, entry), 0);
  return shown;
}

TEST_F(BrowserClockTest, ShowsTheVirtualClocksPicturesPictureForPicture) {
  struct Case {
    const char* name;
    platform::ProgramEntry entry;
  };
  for (const Case& c : {Case{"wavemesh", wavemesh::WavemeshProgram}, Case{"bobtrail", bobtrail::BobtrailProgram}}) {
    SCOPED_TRACE(c.name);
    page_ = Page{};
    page_.busy_ms_per_wait = 0.2;
    BrowserClock browser(WallMs, YieldMs);
    PacedClock paced(browser);
    platform::VirtualClock virtual_clock;
    const auto expected = PicturesShown(virtual_clock, c.name, c.entry);
    EXPECT_EQ(PicturesShown(paced, c.name, c.entry), expected);
    EXPECT_GT(expected.size(), 300u);
  }
}

}  // namespace
