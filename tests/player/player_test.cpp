// The player on every host: the paced clock, and runs shown on a screen
// that outlives them, with pause, step, seek, speed and loop. The pictures
// a screen shows are checked against the recorder's (what vgacap records),
// which is the point of it all: any moment has exactly one picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bobtrail/program_flow.h"
#include "machine/key_map.h"
#include "machine/paced_clock.h"
#include "machine/play_program.h"
#include "machine/refresh.h"
#include "machine/vga_card.h"
#include "tests/support/recording_machine.h"
#include "wavemesh/frame_loop.h"

namespace {

using platform::PlayerCommand;
using platform::RetraceStartNs;
using Kind = PlayerCommand::Kind;

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kSecond = 1'000 * kMs;

// A host's wall clock that never really waits: a sleep jumps to its
// deadline, plus the lateness the test asks for.
class FakeWall final : public platform::Clock {
 public:
  int64_t NowNs() override { return now_; }
  void SleepUntil(int64_t deadline_ns, bool /*precise*/) override {
    now_ = std::max(now_, deadline_ns);
    ++sleeps_;
    if (late_) now_ += late_(sleeps_);
  }
  void Advance(int64_t ns) { now_ += ns; }
  // Extra lateness of sleep number n.
  std::function<int64_t(int64_t n)> late_;
  int64_t sleeps_ = 0;

 private:
  int64_t now_ = 5 * kSecond;  // a host's clock does not start at 0
};

TEST(PacedClock, AStallUnderTheLimitIsMadeUpAndALongerOneDropped) {
  // The wall clock jumps once, after 1 s of run; the next wait, 4 ms on,
  // finds it that much less 4 ms ahead.
  struct Case {
    const char* what;
    int64_t stall_ns;
    bool dropped;
  };
  constexpr int64_t kLimit = platform::PacedClock::kMaxLagNs;
  const Case cases[] = {
      {"no stall", 0, false},
      {"a stall of 100 ms", 100 * kMs, false},
      {"a lag just at the limit", kLimit + 4 * kMs, false},
      {"a lag just over the limit", kLimit + 5 * kMs, true},
      {"a stopped process, 10 s", 10 * kSecond, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeWall wall;
    const int64_t origin = wall.NowNs();
    platform::PacedClock clock(wall);
    for (int64_t t = 4 * kMs; t <= 3 * kSecond; t += 4 * kMs) {
      clock.SleepUntil(t, true);
      EXPECT_EQ(clock.NowNs(), t) << "emulated time is the deadline, whatever the wall does";
      if (t == kSecond) wall.Advance(c.stall_ns);
    }
    const int64_t lag = std::max<int64_t>(c.stall_ns - 4 * kMs, 0);
    EXPECT_EQ(clock.dropped_ns(), c.dropped ? lag : 0);
    // Made up: the run ends on time. Dropped: late by the stall, not raced.
    EXPECT_EQ(wall.NowNs() - origin, c.dropped ? 3 * kSecond + lag : 3 * kSecond);
  }
}

TEST(PacedClock, SpeedScalesTheWallAndAFreeClockNeverWaits) {
  for (int log2 = platform::kSlowestSpeedLog2; log2 <= platform::kFastestSpeedLog2; ++log2) {
    SCOPED_TRACE(platform::FormatSpeed(log2));
    FakeWall wall;
    const int64_t origin = wall.NowNs();
    platform::PacedClock clock(wall);
    clock.SleepUntil(kSecond, true);  // at 1 x
    clock.SetSpeed(log2);
    clock.SleepUntil(kSecond + 8 * kSecond, true);
    EXPECT_EQ(wall.NowNs() - origin, kSecond + (log2 >= 0 ? (8 * kSecond) >> log2 : (8 * kSecond) << -log2));
    clock.SetFree(true);
    const int64_t before = wall.NowNs();
    clock.SleepUntil(clock.NowNs() + 60 * kSecond, true);
    EXPECT_EQ(wall.NowNs(), before) << "free: no wait";
  }
}

// What vgacap records of a program: the picture of every retrace.
struct Recording {
  std::vector<testing_support::Shown> shown;
  platform::RunFacts facts;

  // The picture on screen at `t_ns`: the newest presented at or before it;
  // 0 for none (black).
  uint64_t PictureAt(int64_t t_ns) const {
    uint64_t hash = 0;
    for (const auto& s : shown) {
      if (RetraceStartNs(s.refresh) > t_ns) break;
      hash = s.hash;
    }
    return hash;
  }
};

Recording Record(platform::ProgramEntry entry) {
  Recording r;
  testing_support::RecordingMachine rm(false);
  platform::RunOnMachine(rm.machine(), entry);
  r.shown = rm.shown();
  r.facts = platform::SurveyProgram("test", entry);
  return r;
}

const Recording& Recorded(platform::ProgramEntry entry) {
  static std::map<platform::ProgramEntry, Recording> recordings;
  auto it = recordings.find(entry);
  if (it == recordings.end()) it = recordings.emplace(entry, Record(entry)).first;
  return it->second;
}

// A screen that shows nothing and gives scripted commands. At every poll it
// checks that the picture it shows is the recorder's at that moment, when
// it can be (not while faster than 1 x, where pictures are skipped).
class ScriptedScreen final : public platform::Screen {
 public:
  struct Step {
    int64_t at_ns;  // given at the first poll at or after this position
    PlayerCommand command;
    int64_t expect_ns = -1;  // where the run must stand when it is given
    std::vector<PlayerCommand> more = {};  // given in the same poll, after `command`
    bool with_last = false;  // given in the same poll as the step before
  };

  ScriptedScreen(const Recording& recording, FakeWall& wall, std::vector<Step> script)
      : recording_(recording), wall_(wall), script_(std::move(script)) {}

  std::unique_ptr<platform::Display> OpenDisplay(const platform::DisplayRequest&, std::string&) override {
    ++displays_opened_;
    return std::make_unique<ScreenDisplay>(*this);
  }
  void ShowBlack() override { picture_ = 0; }
  void ShowStatus(const platform::PlayerStatus& status) override { status_ = status; }
  void WaitForInput(int timeout_ms) override {
    ++waits_for_input_;
    wall_.Advance(wait_ns_ >= 0 ? wait_ns_ : int64_t(timeout_ms) * kMs);
  }
  void set_wait_ns(int64_t ns) { wait_ns_ = ns; }
  const std::string& misplaced() const { return misplaced_; }
  void Poll(std::vector<PlayerCommand>& commands) override {
    ++polls_;
    if ((status_.speed_log2 <= 0 || status_.paused) && recording_.PictureAt(status_.position_ns) != picture_) {
      ++wrong_pictures_;
      if (first_wrong_.empty())
        first_wrong_ = "at " + platform::FormatSeconds(status_.position_ns) + " after step " + std::to_string(next_);
    }
    positions_.push_back(status_.position_ns);
    if (next_ < script_.size() && status_.position_ns >= script_[next_].at_ns) {
      const Step& step = script_[next_];
      if (step.expect_ns >= 0 && step.expect_ns != status_.position_ns && misplaced_.empty())
        misplaced_ = "step " + std::to_string(next_) + " given at " + std::to_string(status_.position_ns) +
                     " ns, not " + std::to_string(step.expect_ns);
      commands.push_back(step.command);
      commands.insert(commands.end(), step.more.begin(), step.more.end());
      ++next_;
      // Keys typed together arrive in one poll.
      for (; next_ < script_.size() && script_[next_].with_last; ++next_) commands.push_back(script_[next_].command);
    }
  }

  const platform::PlayerStatus& status() const { return status_; }
  size_t steps_given() const { return next_; }
  int wrong_pictures() const { return wrong_pictures_; }
  const std::string& first_wrong() const { return first_wrong_; }
  const std::vector<int64_t>& presented() const { return presented_; }
  const std::vector<int64_t>& positions() const { return positions_; }
  int displays_opened() const { return displays_opened_; }
  int waits_for_input() const { return waits_for_input_; }
  uint64_t picture() const { return picture_; }

 private:
  class ScreenDisplay final : public platform::Display {
   public:
    explicit ScreenDisplay(ScriptedScreen& screen) : screen_(screen) {}
    void Present(const platform::Picture& picture, int64_t refresh) override {
      screen_.picture_ = testing_support::PictureHash(picture.pixels);
      screen_.presented_.push_back(refresh);
    }

   private:
    ScriptedScreen& screen_;
  };

  const Recording& recording_;
  FakeWall& wall_;
  std::vector<Step> script_;
  size_t next_ = 0;
  platform::PlayerStatus status_;
  uint64_t picture_ = 0;
  int wrong_pictures_ = 0;
  std::string first_wrong_;
  std::vector<int64_t> presented_;
  std::vector<int64_t> positions_;
  int displays_opened_ = 0;
  int waits_for_input_ = 0;
  int polls_ = 0;
  int64_t wait_ns_ = -1;
  std::string misplaced_;
};

struct Played {
  int status;
  platform::Player player;
};

Played Play(platform::ProgramEntry entry, ScriptedScreen& screen, FakeWall& wall, platform::Player player = {}) {
  player.facts = Recorded(entry).facts;
  platform::MachineConfig config;
  config.program_name = "test";
  config.console_out = [](std::string_view) {};
  const int status = platform::PlayProgram(entry, config, wall, screen, player);
  return {status, player};
}

struct Demo {
  const char* name;
  platform::ProgramEntry entry;
};
const Demo kDemos[] = {{"wavemesh", wavemesh::WavemeshProgram}, {"bobtrail", bobtrail::BobtrailProgram}};

TEST(Player, APlayedRunShowsTheRecordersPicturesOnAnyHost) {
  for (const Demo& demo : kDemos) {
    SCOPED_TRACE(demo.name);
    const Recording& recording = Recorded(demo.entry);
    FakeWall wall;
    // Wakes late by up to 2 ms, now and then by 40 ms, and once by 1 s: the
    // pictures are the recorder's all the same.
    wall.late_ = [](int64_t n) { return n == 200 ? kSecond : n % 97 == 0 ? 40 * kMs : (n * 7919) % (2 * kMs); };
    ScriptedScreen screen(recording, wall, {});
    const int64_t start = wall.NowNs();
    const Played played = Play(demo.entry, screen, wall);
    EXPECT_EQ(played.status, 0);
    EXPECT_EQ(screen.wrong_pictures(), 0) << screen.first_wrong();
    ASSERT_EQ(screen.presented().size(), recording.shown.size());
    for (size_t i = 0; i < recording.shown.size(); ++i) ASSERT_EQ(screen.presented()[i], recording.shown[i].refresh);
    // The run kept its pace: its length, plus the one stall that was dropped
    // and the last sleep's lateness.
    const int64_t wall_ns = wall.NowNs() - start;
    EXPECT_GE(wall_ns, recording.facts.end_ns + kSecond - 20 * kMs);
    EXPECT_LE(wall_ns, recording.facts.end_ns + kSecond + 50 * kMs);
  }
}

TEST(Player, OpeningTheScreenComesOutOfAnOpeningPauseOnly) {
  // The screen took 120 ms to open after the process started. wavemesh,
  // which starts with 3 s in text mode, still ends on time from the
  // process's start; bobtrail, which starts drawing at once, is not raced
  // to make up the 120 ms: it runs its whole length from its start.
  struct Case {
    const Demo& demo;
    int64_t length_from_origin_ns;
  };
  constexpr int64_t kOpening = 120 * kMs;
  const Case cases[] = {{kDemos[0], Recorded(kDemos[0].entry).facts.end_ns},
                        {kDemos[1], Recorded(kDemos[1].entry).facts.end_ns + kOpening}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.demo.name);
    FakeWall wall;
    const int64_t origin = wall.NowNs();
    wall.Advance(kOpening);
    ScriptedScreen screen(Recorded(c.demo.entry), wall, {});
    platform::Player player;
    player.facts = Recorded(c.demo.entry).facts;
    platform::MachineConfig config;
    config.console_out = [](std::string_view) {};
    EXPECT_EQ(platform::PlayProgram(c.demo.entry, config, wall, screen, player, origin), 0);
    EXPECT_EQ(wall.NowNs() - origin, c.length_from_origin_ns);
  }
}

TEST(Player, APauseHoldsTheMachinesTimeStill) {
  // Paused for 2 s of wall time in the middle of each run: the retraces go
  // on from where they were, with no jump, and the run ends at its own
  // time, 2 s later on the wall.
  for (const Demo& demo : kDemos) {
    SCOPED_TRACE(demo.name);
    const Recording& recording = Recorded(demo.entry);
    FakeWall wall;
    ScriptedScreen screen(recording, wall, {{4 * kSecond, {Kind::kTogglePause}}, {0, {Kind::kTogglePause}}});
    screen.set_wait_ns(2 * kSecond);
    const int64_t start = wall.NowNs();
    const Played played = Play(demo.entry, screen, wall);
    EXPECT_EQ(played.status, 0);
    EXPECT_EQ(screen.waits_for_input(), 1) << "one wait while paused";
    EXPECT_EQ(screen.wrong_pictures(), 0) << screen.first_wrong();
    ASSERT_EQ(screen.presented().size(), recording.shown.size());
    for (size_t i = 1; i < screen.presented().size(); ++i)
      ASSERT_EQ(screen.presented()[i], screen.presented()[i - 1] + 1) << "retraces go on with no jump";
    EXPECT_EQ(wall.NowNs() - start, recording.facts.end_ns + 2 * kSecond);
  }
}

// After every seek and step the picture shown is the recorder's at that
// moment: checked at every poll by the screen, and the moments reached
// checked against where each command should land.
TEST(Player, SeeksAndStepsShowTheRecordersPictureAtTheMoment) {
  struct Case {
    const char* what;
    platform::ProgramEntry entry;
    std::function<std::vector<ScriptedScreen::Step>(const platform::RunFacts&)> script;
  };
  using Step = ScriptedScreen::Step;
  auto after = [](int64_t t) { return RetraceStartNs(platform::RetraceAfter(t)); };
  const Case cases[] = {
      {"wavemesh: in its pause, into the picture, back, steps, faster, to the start and the end",
       wavemesh::WavemeshProgram,
       [&](const platform::RunFacts& f) {
         const int64_t k0 = platform::RetraceAfter(4 * kSecond);
         return std::vector<Step>{
             {kSecond, {Kind::kSeekTo, 2 * kSecond}},  // forward inside the text-mode pause
             {0, {Kind::kPause}, 2 * kSecond},
             {0, {Kind::kSeekTo, 5 * kSecond}, 2 * kSecond},  // forward, paused, into the picture
             {0, {Kind::kSeekBy, -kSecond}, 5 * kSecond},     // back: a replay
             {0, {Kind::kStepForward}, 4 * kSecond},
             {0, {Kind::kStepBack}, RetraceStartNs(k0)},
             {0, {Kind::kFaster}, RetraceStartNs(k0 - 1)},
             {0, {Kind::kFaster}},
             {0, {Kind::kResume}},
             {5500 * kMs, {Kind::kPause}},  // at 4 x: the picture of that moment was skipped
             {0, {Kind::kNormalSpeed}},
             {0, {Kind::kToStart}},
             {0, {Kind::kStepBack}, 0},  // in the pause: stays
             {0, {Kind::kStepForward}, 0},
             {0, {Kind::kToEnd}, after(0)},
             {0, {Kind::kStepForward}, f.last_picture_ns},  // past the last: stays
             {0, {Kind::kSeekToPercent, 50}, f.last_picture_ns},
             {0, {Kind::kResume}, f.end_ns / 100 * 50},
         };
       }},
      {"bobtrail: the first picture, a step back there, slower, forward and back by seconds",
       bobtrail::BobtrailProgram,
       [&](const platform::RunFacts& f) {
         return std::vector<Step>{
             {0, {Kind::kSeekTo, f.first_picture_ns}},
             {0, {Kind::kStepBack}, f.first_picture_ns},  // at the first picture: stays
             {0, {Kind::kStepForward}, f.first_picture_ns},
             {0, {Kind::kSlower}, after(f.first_picture_ns)},
             {0, {Kind::kSlower}},
             {0, {Kind::kResume}},
             {2 * kSecond, {Kind::kSeekBy, 5 * kSecond}},
             {7 * kSecond, {Kind::kSeekBy, -5 * kSecond}},
             {3 * kSecond, {Kind::kSeekBy, -kSecond}},
             {2500 * kMs, {Kind::kStepBack}},
             {0, {Kind::kSeekTo, 10 * kSecond}},
             {0, {Kind::kSeekTo, 9 * kSecond}, 10 * kSecond},
             {0, {Kind::kNormalSpeed}, 9 * kSecond},
             // Three steps in one poll go three pictures on, and back.
             {0, {Kind::kStepForward}, 9 * kSecond},
             {0, {Kind::kStepForward}, -1, {}, true},
             {0, {Kind::kStepForward}, -1, {}, true},
             {0, {Kind::kStepBack}, RetraceStartNs(platform::RetraceAfter(9 * kSecond) + 2)},
             {0, {Kind::kStepBack}, -1, {}, true},
             {0, {Kind::kStepBack}, -1, {}, true},
             {0, {Kind::kSeekBy, 60 * kSecond}, RetraceStartNs(platform::RetraceAfter(9 * kSecond) - 1)},
             // past the end: the last picture
             {0, {Kind::kResume}, f.last_picture_ns},
         };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Recording& recording = Recorded(c.entry);
    FakeWall wall;
    ScriptedScreen screen(recording, wall, c.script(recording.facts));
    const Played played = Play(c.entry, screen, wall);
    EXPECT_EQ(played.status, 0);
    EXPECT_EQ(screen.steps_given(), c.script(recording.facts).size()) << "every command was given";
    EXPECT_EQ(screen.wrong_pictures(), 0) << screen.first_wrong();
    EXPECT_EQ(screen.misplaced(), "");
    EXPECT_EQ(screen.displays_opened() > 1, true) << "restarts open displays on the same screen";
  }
}

TEST(Player, CommandsGivenAfterARestartInOnePollAreNotLost) {
  // Keys pressed faster than the refresh: a seek back restarts the run, and
  // the seek and pause given with it still act, in order. (A
  // moment no wait of the program's or retrace falls on, so that only the
  // seek stands there.)
  constexpr int64_t kAfter = kSecond + 100'000;
  const Recording& recording = Recorded(bobtrail::BobtrailProgram);
  FakeWall wall;
  ScriptedScreen screen(recording, wall,
                        {{5 * kSecond, {Kind::kSeekTo, 2 * kSecond}, -1, {{Kind::kSeekBy, kAfter}, {Kind::kPause}}},
                         {2 * kSecond + kAfter, {Kind::kStop}, 2 * kSecond + kAfter}});
  const Played played = Play(bobtrail::BobtrailProgram, screen, wall);
  EXPECT_EQ(played.status, 130);
  EXPECT_EQ(screen.steps_given(), 2u);
  EXPECT_EQ(screen.misplaced(), "") << "paused where the commands after the restart left it";
  EXPECT_EQ(screen.wrong_pictures(), 0) << screen.first_wrong();
}

TEST(Player, LoopStartsTheRunAgainAndStopEndsIt) {
  const Recording& recording = Recorded(bobtrail::BobtrailProgram);
  FakeWall wall;
  // Loop on from the start; in the second run, loop off: two runs shown.
  ScriptedScreen looping(recording, wall, {{0, {Kind::kToggleLoop}}, {0, {Kind::kSeekTo, 14 * kSecond}},
                                           {14 * kSecond, {Kind::kSeekTo, 16 * kSecond}},
                                           {kSecond, {Kind::kToggleLoop}}});
  EXPECT_EQ(Play(bobtrail::BobtrailProgram, looping, wall).status, 0);
  EXPECT_EQ(looping.steps_given(), 4u);
  EXPECT_EQ(looping.wrong_pictures(), 0) << looping.first_wrong();
  EXPECT_EQ(looping.presented().back(), recording.shown.back().refresh);

  ScriptedScreen stopped(recording, wall, {{kSecond, {Kind::kStop}}});
  EXPECT_EQ(Play(bobtrail::BobtrailProgram, stopped, wall).status, 130);
  EXPECT_LT(stopped.positions().back(), 2 * kSecond);
}

TEST(Player, SpeedsAreReadAsTheDisplayWritesThem) {
  const std::pair<const char*, int> speeds[] = {{"1/8", -3}, {"1/4", -2}, {"1/2", -1}, {"1", 0},
                                                {"2", 1},    {"4", 2},    {"8", 3}};
  for (const auto& [text, log2] : speeds) {
    int read = 99;
    EXPECT_TRUE(platform::SpeedFromText(text, read)) << text;
    EXPECT_EQ(read, log2) << text;
  }
  for (const char* text : {"", "0", "16", "1/16", "1/1", "0.5", "8x", " 2", "2 ", "+2"}) {
    int read = 99;
    EXPECT_FALSE(platform::SpeedFromText(text, read)) << "'" << text << "'";
    EXPECT_EQ(read, 99) << "'" << text << "'";
  }
}

TEST(KeyMap, TheKeysOfVideoPlayers) {
  using Key = platform::KeyPress::Key;
  using Action = platform::KeyAction::Kind;
  struct Case {
    platform::KeyPress key;
    Action action;
    Kind kind = Kind::kTogglePause;
    int64_t amount = 0;
  };
  auto ch = [](char32_t c, bool ctrl = false) { return platform::KeyPress{Key::kCharacter, c, false, ctrl, false}; };
  const Case cases[] = {
      {ch(U' '), Action::kPlayer, Kind::kTogglePause},
      {ch(U'K'), Action::kPlayer, Kind::kTogglePause},
      {{Key::kPause}, Action::kPlayer, Kind::kTogglePause},
      {ch(U','), Action::kPlayer, Kind::kStepBack},
      {ch(U'.'), Action::kPlayer, Kind::kStepForward},
      {{Key::kLeft}, Action::kPlayer, Kind::kSeekBy, -5 * kSecond},
      {{Key::kRight, 0, true}, Action::kPlayer, Kind::kSeekBy, kSecond},
      {ch(U'j'), Action::kPlayer, Kind::kSeekBy, -10 * kSecond},
      {ch(U'l'), Action::kPlayer, Kind::kSeekBy, 10 * kSecond},
      {{Key::kEnd}, Action::kPlayer, Kind::kToEnd},
      {ch(U'<'), Action::kPlayer, Kind::kSlower},
      {ch(U']'), Action::kPlayer, Kind::kFaster},
      {{Key::kBackspace}, Action::kPlayer, Kind::kNormalSpeed},
      {ch(U'r'), Action::kPlayer, Kind::kToggleLoop},
      {ch(U'7'), Action::kPlayer, Kind::kSeekToPercent, 70},
      {ch(U'c', true), Action::kPlayer, Kind::kStop},
      {ch(U'q'), Action::kPlayer, Kind::kStop},
      {{Key::kEscape}, Action::kPlayer, Kind::kStop},
      {{Key::kEnter, 0, false, false, true}, Action::kFullscreen},
      {{Key::kEnter}, Action::kNone},
      {ch(U'f'), Action::kFullscreen},
      {{Key::kF12}, Action::kScreenshot},
      {ch(U's'), Action::kScreenshot},
      {ch(U'?'), Action::kHelp},
      {ch(U'x'), Action::kNone},
      {ch(U'a', true), Action::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.key.key)) + " " + std::to_string(int(c.key.character)));
    const platform::KeyAction action = platform::ActionForKey(c.key);
    EXPECT_EQ(action.kind, c.action);
    if (c.action == Action::kPlayer) {
      EXPECT_EQ(action.command.kind, c.kind);
      EXPECT_EQ(action.command.amount, c.amount);
    }
  }
}

}  // namespace
