// Whole wavemesh runs through vgacap: the call trace, the final picture and
// the GIF, each checked against what the program's rules give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "displays/recorder/recorder.h"
#include "machine/clock.h"
#include "machine/machine.h"
#include "machine/refresh.h"
#include "services/graph.h"
#include "tests/vgacap/capture_support.h"
#include "wavemesh/draw_mesh.h"
#include "wavemesh/frame_loop.h"
#include "wavemesh/wave_mesh.h"

// The demo under test, by its own names.
using namespace wavemesh;

namespace {

using vgacap_test::Fnv1a64;
using vgacap_test::RunTool;
using vgacap_test::TempDir;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

TEST(WavemeshCapture, TraceHasEveryCallInOrderAndItsGoldenDigest) {
  TempDir dir;
  const auto run = RunTool({"wavemesh", "--trace", dir / "run.trace"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = vgacap_test::ReadFile(dir / "run.trace");
  const std::vector<std::string> lines = Lines(text);

  // Start-up, then per pass: flip, clear, wait, the drawing's queries and
  // colour, 1200 lines; then back to text mode.
  std::vector<std::string> expected = {"Delay 3000", "RegisterBGIdriver -> 9", "InitGraph 9 1 \"\"", "GraphResult -> 0"};
  for (int pass = 0; pass <= 300; ++pass) {
    const bool even = pass % 2 == 0;
    expected.push_back(even ? "SetVisualPage 0" : "SetVisualPage 1");
    expected.push_back(even ? "SetActivePage 1" : "SetActivePage 0");
    for (const char* call : {"ClearDevice", "WaitRetrace", "GetMaxX -> 639", "GetMaxY -> 349", "SetColor 10"})
      expected.push_back(call);
    expected.push_back("1200 x Line");
  }
  expected.push_back("RestoreCrtMode");

  std::vector<std::string> calls;  // runs of Line calls counted
  int lines_in_run = 0;
  int64_t line_calls = 0;
  for (const std::string& line : lines) {
    if (line.rfind("Line ", 0) == 0) {
      ++lines_in_run;
      ++line_calls;
      continue;
    }
    if (lines_in_run) calls.push_back(std::to_string(lines_in_run) + " x Line");
    lines_in_run = 0;
    calls.push_back(line);
  }
  if (lines_in_run) calls.push_back(std::to_string(lines_in_run) + " x Line");
  EXPECT_EQ(line_calls, 301 * 1200);
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(lines[11], "Line 131 40 131 51");
  EXPECT_EQ(text.back(), '\n');

  // The digest pins every coordinate of every pass: the arithmetic must come
  // out the same with every compiler and optimisation level.
  EXPECT_EQ(Fnv1a64(text), 0x1c36fa009e77bbb2ull) << std::hex << Fnv1a64(text);
}

// The picture the 300th pass draws (the mesh after 299 advances), which the
// last pass turns visible: drawn here into page 0 of a fresh machine.
std::vector<uint8_t> PictureOfPass300() {
  platform::VirtualClock clock;
  platform::MachineConfig config = platform::RecordingMachineConfig("wavemesh", clock);
  platform::Machine machine(std::move(config));
  platform::MachineScope scope(machine);
  StartGraphics();
  ResetWaveMesh();
  rotationAngles = {0.0f, 0.0f, 0.0f};
  wavePhase = 0.0f;
  phaseStep = 0.05f;
  for (int advance = 0; advance < 299; ++advance) AdvanceAnimation();
  BuildWaveMesh(MESH_MIN, MESH_MAX, MESH_STEPS, MESH_MIN, MESH_MAX, MESH_STEPS, wavePhase);
  RotateMesh(rotationAngles);
  graph::SetActivePage(0);
  graph::ClearDevice();
  DrawMesh();
  const uint8_t* page = machine.card().Page(0);
  return std::vector<uint8_t>(page, page + 640 * 350);
}

TEST(WavemeshCapture, FinalPictureIsPass300AndGifHoldsEveryPictureForItsRefreshes) {
  TempDir dir;
  const auto run = RunTool({"wavemesh", "--final", dir / "final.png", "--gif", dir / "run.gif"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"final.png", "run.gif"}));

  const auto final_png = vgacap_test::ReadIndexedPng(dir / "final.png");
  ASSERT_TRUE(final_png);
  EXPECT_EQ(final_png->width, 640);
  EXPECT_EQ(final_png->height, 350);
  EXPECT_EQ(final_png->bit_depth, 4);
  ASSERT_EQ(final_png->palette.size(), 16u);
  EXPECT_EQ(final_png->palette[10], (platform::Rgb8{0x55, 0xff, 0x55}));
  EXPECT_EQ(final_png->pixels, PictureOfPass300());
  std::string bytes(final_png->pixels.begin(), final_png->pixels.end());
  for (const platform::Rgb8& c : final_png->palette) bytes += {char(c.r), char(c.g), char(c.b)};
  EXPECT_EQ(Fnv1a64(bytes), 0xa9f5c40bee5e3b12ull) << std::hex << Fnv1a64(bytes);

  // Browser timing by default; exact timing keeps every picture.
  const auto exact = RunTool({"wavemesh", "--gif", dir / "exact.gif", "--gif-timing", "exact"});
  ASSERT_EQ(exact.status, 0) << exact.err;
  const vgacap_test::RecordedRun recorded = vgacap_test::RecordRun("wavemesh", WavemeshProgram, 480);
  ASSERT_EQ(recorded.status, 0);
  ASSERT_EQ(recorded.pictures.size(), 301u);  // one page flip per retrace
  const std::vector<uint64_t> digests = vgacap_test::RecordedDigests(recorded);
  {
    SCOPED_TRACE("exact timing");
    vgacap_test::ExpectGifMatchesRecording(dir / "exact.gif", recorded, digests, true, 640, 480);
  }
  {
    SCOPED_TRACE("browser timing");
    vgacap_test::ExpectGifMatchesRecording(dir / "run.gif", recorded, digests, false, 640, 480);
  }
}

}  // namespace
