// Whole bobtrail runs through vgacap: the final picture against the flow's
// rules, the GIF against what the display showed, and the PNG frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bobtrail/bob_sprite.h"
#include "bobtrail/program_flow.h"
#include "displays/recorder/recorder.h"
#include "machine/clock.h"
#include "machine/machine.h"
#include "machine/refresh.h"
#include "machine/vga_card.h"
#include "tests/vgacap/capture_support.h"

// The demo under test, by its own names.
using namespace bobtrail;

namespace {

using vgacap_test::Fnv1a64;
using vgacap_test::RunTool;
using vgacap_test::TempDir;

// The greeting (drawn by the program's own DrawGreeting on a blank frame
// buffer) plus the first bob's stamps of steps 4002 to 5000: the second bob
// has taken away every earlier one.
std::vector<uint8_t> ExpectedFinalPicture() {
  platform::VirtualClock clock;
  platform::MachineConfig config = platform::RecordingMachineConfig("bobtrail", clock);
  platform::Machine machine(std::move(config));
  platform::MachineScope scope(machine);
  DrawGreeting();
  auto& w = machine.card().video_memory();
  BobPath path = BOB_PATH_START;
  for (int step = 1; step <= 5000; ++step) {
    int16_t x = 0;
    int16_t y = 0;
    AdvanceBob(path, BOB_WIDTH, BOB_HEIGHT, x, y);
    if (step < 4002) continue;
    for (int r = 0; r < BOB_HEIGHT; ++r)
      for (int c = 0; c < BOB_WIDTH; ++c) {
        uint8_t& f = w[size_t((y + r) * 320 + x + c)];
        f = uint8_t(f + 2 * BOB_SHAPE[size_t(r * BOB_WIDTH + c)]);  // the sprite is 2 inside the disc
      }
  }
  return std::vector<uint8_t>(w.begin(), w.begin() + 64000);
}

TEST(BobtrailCapture, FinalPictureIsTheGreetingAndTheLast999Stamps) {
  TempDir dir;
  const auto run = RunTool({"bobtrail", "--final", dir / "final.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto png = vgacap_test::ReadIndexedPng(dir / "final.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 320);
  EXPECT_EQ(png->height, 200);
  EXPECT_EQ(png->bit_depth, 8);
  ASSERT_EQ(png->palette.size(), 256u);
  EXPECT_EQ(png->pixels, ExpectedFinalPicture());
  std::string bytes(png->pixels.begin(), png->pixels.end());
  for (const platform::Rgb8& c : png->palette) bytes += {char(c.r), char(c.g), char(c.b)};
  EXPECT_EQ(Fnv1a64(bytes), 0xd94950a7272c8b86ull) << std::hex << Fnv1a64(bytes);
}

TEST(BobtrailCapture, GifAndPngFramesHoldEveryPictureShown) {
  TempDir dir;
  const std::string frames = dir / "frames";
  std::filesystem::create_directory(frames);
  const auto run =
      RunTool({"bobtrail", "--gif", dir / "run.gif", "--gif-timing", "exact", "--aspect", "raw", "--png-dir", frames});
  ASSERT_EQ(run.status, 0) << run.err;

  const vgacap_test::RecordedRun recorded = vgacap_test::RecordRun("bobtrail", BobtrailProgram, 200);
  ASSERT_EQ(recorded.status, 0);
  // 5000 steps of 3 ms: about 1051 retraces, each with a new picture.
  EXPECT_NEAR(double(recorded.pictures.size()), 15.0 * platform::kRefreshHz, 2.0);

  vgacap_test::ExpectGifMatchesRecording(dir / "run.gif", recorded, vgacap_test::RecordedDigests(recorded),
                                         true, 320, 200);

  // One PNG per picture, numbered from 1, each the picture of its moment.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(frames)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), recorded.pictures.size());
  EXPECT_EQ(names.front(), "frame-00001.png");
  char last[32];
  std::snprintf(last, sizeof last, "frame-%05zu.png", names.size());
  EXPECT_EQ(names.back(), last);
  for (size_t n : {size_t(1), names.size() / 2, names.size()}) {
    const auto png = vgacap_test::ReadIndexedPng(frames + "/" + names[n - 1]);
    ASSERT_TRUE(png);
    std::vector<platform::Rgb8> rgb;
    for (uint8_t p : png->pixels) rgb.push_back(png->palette[p]);
    EXPECT_EQ(vgacap_test::RgbDigest(rgb), recorded.pictures[n - 1].rgb_digest) << names[n - 1];
  }
}

// bobtrail holds some pictures for two retraces, unlike wavemesh: browser
// timing must still end each frame where its picture ended.
TEST(BobtrailCapture, BrowserTimedGifHasNoDelayUnderTwoAndTheExactLength) {
  TempDir dir;
  const auto run = RunTool({"bobtrail", "--gif", dir / "run.gif"});
  ASSERT_EQ(run.status, 0) << run.err;
  const vgacap_test::RecordedRun recorded = vgacap_test::RecordRun("bobtrail", BobtrailProgram, 240);
  ASSERT_EQ(recorded.status, 0);
  vgacap_test::ExpectGifMatchesRecording(dir / "run.gif", recorded, vgacap_test::RecordedDigests(recorded),
                                         false, 320, 240);
}

}  // namespace
