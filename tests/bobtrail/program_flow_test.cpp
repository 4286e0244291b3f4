#include "bobtrail/program_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bobtrail/bob_sprite.h"
#include "bobtrail/glyph_set.h"
#include "machine/program.h"
#include "tests/bobtrail/bobtrail_machine.h"

namespace bobtrail {
namespace {

using bobtrail_test::BobtrailMachine;
using bobtrail_test::Options;
using bobtrail_test::ScopedMachine;
using bobtrail_test::VideoMemory;

struct Position {
  int16_t x, y;
  friend bool operator==(const Position&, const Position&) = default;
};

// The first `count` positions of a 20 x 20 bob from the start values, with
// the path after each step; index n - 1 is path step n.
struct PathRun {
  std::vector<Position> positions;
  std::vector<BobPath> paths;
};

PathRun RunPath(int count) {
  PathRun run;
  BobPath path = BOB_PATH_START;
  for (int n = 0; n < count; ++n) {
    Position p{};
    AdvanceBob(path, 20, 20, p.x, p.y);
    run.positions.push_back(p);
    run.paths.push_back(path);
  }
  return run;
}

TEST(AdvanceBob, PositionsOfBothBobs) {
  const PathRun run = RunPath(BOB_STEPS);
  auto at = [&](int n) { return run.positions[size_t(n - 1)]; };
  // clang-format off
  const struct { int step; Position first; } kFirst[] = {
      {1, {299, 90}}, {2, {298, 90}}, {90, {148, 90}}, {180, {22, 89}},
      {360, {256, 89}}, {1000, {155, 62}}, {5000, {219, 45}},
      // Steps where the constant 3.141 matters: pi would give (270, 100),
      // (192, 98) and (167, 94).
      {33, {271, 100}}, {72, {192, 99}}, {82, {168, 94}},
  };
  // clang-format on
  for (const auto& c : kFirst) EXPECT_EQ(at(c.step), c.first) << "step " << c.step;
  // The second bob takes its n-th path step in animation step n + 999.
  EXPECT_EQ(at(1000 - 999), (Position{299, 90}));
  EXPECT_EQ(at(5000 - 999), (Position{216, 133}));
}

// Every position of the run, as a digest: pi in place of 3.141 moves 1612
// of them, and any change in the float and double rounding moves some.
TEST(AdvanceBob, TheWholePathMatchesItsDigest) {
  const PathRun run = RunPath(BOB_STEPS);
  uint64_t digest = 0xcbf29ce484222325u;  // FNV-1a over x, y as 16-bit little-endian
  for (const Position& p : run.positions) {
    for (int16_t v : {p.x, p.y}) {
      for (uint8_t byte : {uint8_t(uint16_t(v) & 0xFF), uint8_t(uint16_t(v) >> 8)}) {
        digest ^= byte;
        digest *= 0x100000001b3u;
      }
    }
  }
  EXPECT_EQ(digest, 0x72b7253eba0f0a2du);
}

TEST(AdvanceBob, ScaleStepsFlipSignInTheseSteps) {
  const PathRun run = RunPath(BOB_STEPS);
  std::vector<int> x_flips, y_flips;
  BobPath before = BOB_PATH_START;
  for (int n = 1; n <= BOB_STEPS; ++n) {
    const BobPath& after = run.paths[size_t(n - 1)];
    if ((after.xScaleStep < 0) != (before.xScaleStep < 0)) x_flips.push_back(n);
    if ((after.yScaleStep < 0) != (before.yScaleStep < 0)) y_flips.push_back(n);
    EXPECT_EQ(after.angle, n % 360);
    EXPECT_EQ(after.steps, n);
    before = after;
  }
  EXPECT_EQ(x_flips, (std::vector<int>{1, 1127, 2253, 3379, 4505}));
  EXPECT_EQ(y_flips, (std::vector<int>{901, 1802, 2703, 3604, 4505}));
  EXPECT_FLOAT_EQ(run.paths[0].xScale, 1.0008f);  // past 1.0 at once, not clamped
}

TEST(AdvanceBob, TheBobStaysOnScreenForTheWholeRun) {
  const PathRun run = RunPath(BOB_STEPS);
  const auto [min_x, max_x] = std::minmax_element(run.positions.begin(), run.positions.end(),
                                                  [](Position a, Position b) { return a.x < b.x; });
  const auto [min_y, max_y] = std::minmax_element(run.positions.begin(), run.positions.end(),
                                                  [](Position a, Position b) { return a.y < b.y; });
  EXPECT_EQ(min_x->x, 1);
  EXPECT_EQ(max_x->x, 299);
  EXPECT_EQ(min_y->y, 4);
  EXPECT_EQ(max_y->y, 175);
}

// The greeting as its words must end up: each character's ink at the
// brightness that its word reaches after all the drawings.
VideoMemory ExpectedGreeting() {
  VideoMemory w{};
  auto put = [&](const char* text, int x, int y, auto brightness_of) {
    for (int i = 0; text[i]; ++i) {
      const uint8_t* glyph = FindGlyph(uint8_t(text[i]));
      if (!glyph) continue;
      for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c) w[size_t((y + r) * 320 + x + 6 * i + c)] = uint8_t(glyph[r * 5 + c] * brightness_of(i));
    }
  };
  // "this" 90, "is" 80, "my" 70, "first" 60, "shadebob" 50, "effect" 40,
  // then the three dots 30, 20 and 10.
  put("this is my first shadebob effect...", 10, 10, [](int i) {
    const int word_start[] = {0, 5, 8, 11, 17, 26, 32, 33, 34};
    int word = 0;
    while (word < 8 && i >= word_start[word + 1]) ++word;
    return 90 - 10 * word;
  });
  put("so what do ya think?", 10, 20, [](int) { return 40; });
  put("quorvelint", 250, 190, [](int) { return 30; });
  return w;
}

TEST(Greeting, EachWordEndsAtItsBrightness) {
  ScopedMachine m;
  DrawGreeting();
  EXPECT_EQ(m.video_memory(), ExpectedGreeting());
}

// The greeting plus the first bob's stamps of steps 4002 to 5000.
VideoMemory ExpectedFinalMemory() {
  VideoMemory w = ExpectedGreeting();
  const PathRun run = RunPath(BOB_STEPS);
  for (int n = 4002; n <= 5000; ++n) {
    const Position p = run.positions[size_t(n - 1)];
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 20; ++c) {
        uint8_t& f = w[size_t((p.y + r) * 320 + p.x + c)];
        f = uint8_t(f + (BOB_SHAPE[size_t(r * 20 + c)] << 1));
      }
  }
  return w;
}

struct WholeRun {
  int status = -1;
  VideoMemory memory_at_text_mode{};  // all 65,536 bytes just before the switch back
  BobtrailMachine machine;
};

void RunWhole(WholeRun& run) {
  run.machine.calls.on_line = [&](const std::string& line) {
    if (line == "SetVideoMode 3") run.memory_at_text_mode = run.machine.video_memory();
  };
  run.status = platform::RunOnMachine(run.machine.machine(), BobtrailProgram);
}

TEST(BobtrailProgram, AWholeRunLeavesTheGreetingAndTheLast999StampsOnly) {
  const VideoMemory expected = ExpectedFinalMemory();
  // Twice in one process: every run starts afresh.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    WholeRun run;
    RunWhole(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.memory_at_text_mode, expected);
    ASSERT_TRUE(run.machine.last_picture.has_value());
    EXPECT_EQ(run.machine.last_picture->width, 320);
    EXPECT_EQ(run.machine.last_picture->height, 200);
    EXPECT_TRUE(std::equal(run.machine.last_picture->pixels.begin(), run.machine.last_picture->pixels.end(),
                           expected.begin(), expected.begin() + 64000));
    EXPECT_EQ(run.machine.machine().live_allocations(), 0);
    EXPECT_EQ(run.machine.error_text, "");
    EXPECT_EQ(run.machine.console_text, "");
    EXPECT_EQ(first_bob.steps, 5000);
    EXPECT_EQ(second_bob.steps, 4001);
    EXPECT_EQ(run.machine.machine().card().mode().number, 0x03);
  }
}

TEST(BobtrailProgram, CallsInOrderModePaletteThenOneWaitPerStepThenText) {
  WholeRun run;
  RunWhole(run);
  const auto& calls = run.machine.calls.lines;
  ASSERT_EQ(calls.size(), 1u + 255u + 5000u + 1u);
  EXPECT_EQ(calls.front(), "SetVideoMode 19");
  for (size_t i = 1; i <= 255; ++i) EXPECT_EQ(calls[i].rfind("SetColorRegister " + std::to_string(i) + " ", 0), 0u);
  EXPECT_TRUE(std::all_of(calls.begin() + 256, calls.end() - 1, [](const std::string& c) { return c == "Delay 3"; }));
  EXPECT_EQ(calls.back(), "SetVideoMode 3");
  // 5000 waits of 3 ms on the virtual clock: about 1051 retraces shown.
  EXPECT_NEAR(double(run.machine.pictures_presented), 15.0 * 70.086, 2.0);
}

TEST(BobtrailProgram, WithoutADisplayItSaysWhyAndEndsWithStatusOneHavingDrawnNothing) {
  BobtrailMachine machine(Options{.no_display_because = "no video device"});
  const int status = platform::RunOnMachine(machine.machine(), BobtrailProgram);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(machine.error_text, "bobtrail: cannot start the graphics display: no video device\n");
  EXPECT_EQ(machine.console_text, "");
  EXPECT_EQ(machine.calls.lines, (std::vector<std::string>{"SetVideoMode 19"}));
  EXPECT_EQ(machine.pictures_presented, 0);
  EXPECT_FALSE(machine.last_picture.has_value());
  EXPECT_EQ(machine.video_memory(), VideoMemory{});
}

TEST(BobtrailProgram, WhenTheSpriteCannotBeAllocatedItSaysSoBeforeAnyModeSwitch) {
  BobtrailMachine machine(Options{.fail_allocations = true, .no_display_because = std::nullopt});
  const int status = platform::RunOnMachine(machine.machine(), BobtrailProgram);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(machine.error_text, "bobtrail: cannot allocate the 400-byte bob sprite: the heap has no room\n");
  EXPECT_EQ(machine.console_text, "");
  EXPECT_TRUE(machine.calls.lines.empty());
  EXPECT_EQ(machine.machine().live_allocations(), 0);
}

}  // namespace
}  // namespace bobtrail
