// The program as a whole on the virtual clock: the animation state pass by
// pass, the calls of every pass, the page schedule as the display saw it,
// the timing, and the failure path when no display opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "displays/recorder/recorder.h"
#include "machine/program.h"
#include "machine/refresh.h"
#include "services/line_raster.h"
#include "tests/support/recording_machine.h"
#include "tests/wavemesh/float_bits.h"
#include "tests/wavemesh/float_constants.h"
#include "wavemesh/draw_mesh.h"
#include "wavemesh/frame_loop.h"
#include "wavemesh/wave_mesh.h"

namespace wavemesh {
namespace {

using platform::RetraceStartNs;
using testing_support::PictureHash;
using testing_support::RecordingMachine;

constexpr int kPasses = 301;
using wavemesh_test::kScale;

using wavemesh_test::Bits;

// The state each pass draws with: state[k] is the one after k - 1 advances,
// state[302] the one after the last advance.
struct AnimationState {
  RotationAngles angles;
  float phase;
};

std::vector<AnimationState> StatesByPass() {
  rotationAngles = {0.0f, 0.0f, 0.0f};
  wavePhase = 0.0f;
  phaseStep = 0.05f;
  std::vector<AnimationState> states(kPasses + 2);
  for (int k = 1; k <= kPasses + 1; ++k) {
    states[k] = {rotationAngles, wavePhase};
    AdvanceAnimation();
  }
  return states;
}

TEST(AdvanceAnimation, AnglesWrapOnceTheyReachTwoPiThePhaseOnceItExceedsPi) {
  const std::vector<AnimationState> s = StatesByPass();
  // The first angle after 180 advances is just below 2 pi; the 181st wraps.
  EXPECT_EQ(s[181].angles.first, 6.2831755f);
  EXPECT_EQ(s[182].angles.first, 0.0f);
  for (int k = 2; k <= kPasses + 1; ++k) {
    if (k != 182) {
      EXPECT_GT(s[k].angles.first, s[k - 1].angles.first) << "pass " << k;
    }
    EXPECT_GT(s[k].angles.second, s[k - 1].angles.second) << "pass " << k;  // never wraps in the run
    EXPECT_GT(s[k].angles.third, s[k - 1].angles.third) << "pass " << k;
  }
  // The phase runs 0, 0.05, ... 3.0999982 (62 advances); the 63rd gives
  // 3.1499982, above pi, so it starts again at 0.
  EXPECT_EQ(s[63].phase, 3.0999982f);
  std::set<uint32_t> phases;
  std::vector<int> passes_at_zero;
  for (int k = 1; k <= kPasses; ++k) {
    phases.insert(Bits(s[k].phase));
    if (Bits(s[k].phase) == 0) passes_at_zero.push_back(k);
  }
  EXPECT_EQ(phases.size(), 63u);
  EXPECT_EQ(passes_at_zero, (std::vector<int>{1, 64, 127, 190, 253}));
  // After the advance that follows pass 301.
  EXPECT_EQ(s[302].angles.first, 4.1887922f);
  EXPECT_EQ(s[302].angles.second, 4.0238967f);
  EXPECT_EQ(s[302].angles.third, 5.2534242f);
  EXPECT_EQ(s[302].phase, 2.4499989f);
}

// Splits a run's trace into its passes and checks the calls of each.
struct Pass {
  int64_t drawn_at_ns = 0;  // when the retrace wait returned
  std::vector<std::string> lines;
};

std::vector<Pass> PassesOfTheTrace(const std::vector<testing_support::TracedCall>& trace, size_t& i) {
  std::vector<Pass> passes(1);  // passes[0] unused, numbered from 1
  for (int k = 1; k <= kPasses && i < trace.size(); ++k) {
    const bool odd = k % 2 == 1;
    const std::vector<std::string> head = {odd ? "SetVisualPage 0" : "SetVisualPage 1",
                                           odd ? "SetActivePage 1" : "SetActivePage 0",
                                           "ClearDevice",
                                           "WaitRetrace",
                                           "GetMaxX -> 639",
                                           "GetMaxY -> 349",
                                           "SetColor 10"};
    Pass pass;
    for (const std::string& call : head) {
      if (i >= trace.size() || trace[i].line != call) {
        ADD_FAILURE() << "pass " << k << ": expected " << call << ", got "
                      << (i < trace.size() ? trace[i].line : "the end");
        return passes;
      }
      if (call == "GetMaxX -> 639") pass.drawn_at_ns = trace[i].at_ns;
      ++i;
    }
    while (i < trace.size() && trace[i].line.rfind("Line ", 0) == 0) pass.lines.push_back(trace[i++].line);
    passes.push_back(std::move(pass));
  }
  return passes;
}

std::vector<std::string> ExpectedLines(const AnimationState& state) {
  BuildWaveMesh(MESH_MIN, MESH_MAX, MESH_STEPS, MESH_MIN, MESH_MAX, MESH_STEPS, state.phase);
  RotateMesh(state.angles);
  std::vector<std::string> lines;
  for (int e = 1; e <= edgeCount; ++e) {
    const Vertex& a = vertexTable[edgeTable[e - 1].from - 1];
    const Vertex& b = vertexTable[edgeTable[e - 1].to - 1];
    const ScreenPoint p = ProjectVertex(a.x, a.y, a.z, 639, 349, kScale);
    const ScreenPoint q = ProjectVertex(b.x, b.y, b.z, 639, 349, kScale);
    lines.push_back("Line " + std::to_string(p.column) + " " + std::to_string(p.row) + " " +
                    std::to_string(q.column) + " " + std::to_string(q.row));
  }
  return lines;
}

// The picture the traced Line calls of a pass make on a cleared page.
uint64_t PictureOfLines(const std::vector<std::string>& lines) {
  std::vector<uint8_t> page(640 * 350, 0);
  for (const std::string& line : lines) {
    int x1, y1, x2, y2;
    if (std::sscanf(line.c_str(), "Line %d %d %d %d", &x1, &y1, &x2, &y2) != 4) {
      ADD_FAILURE() << line;
      continue;
    }
    platform::DrawLine({page.data(), 640, 350}, x1, y1, x2, y2, 10);
  }
  return PictureHash(page);
}

TEST(WavemeshRun, WholeRunOnTheVirtualClock) {
  RecordingMachine rm(false);
  const int status = platform::RunOnMachine(rm.machine(), WavemeshProgram);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rm.console(), "");
  EXPECT_EQ(rm.errors(), "");

  // The state after the last advance (built and turned, never drawn).
  EXPECT_EQ(rotationAngles.first, 4.1887922f);
  EXPECT_EQ(rotationAngles.second, 4.0238967f);
  EXPECT_EQ(rotationAngles.third, 5.2534242f);
  EXPECT_EQ(wavePhase, 2.4499989f);
  EXPECT_EQ(Bits(phaseStep), 0x3D4CCCCDu);  // 0.05 as a float
  EXPECT_EQ(frameCounter, 301);
  EXPECT_EQ(pageFlag, 1);

  // Start-up: the pause, in text mode, then the graphics library.
  const auto& trace = rm.trace();
  ASSERT_GE(trace.size(), 4u);
  EXPECT_EQ(trace[0].line, "Delay 3000");
  EXPECT_EQ(trace[0].at_ns, 0);
  EXPECT_EQ(trace[1].line, "RegisterBGIdriver -> 9");
  EXPECT_EQ(trace[2].line, "InitGraph 9 1 \"\"");
  EXPECT_EQ(trace[2].at_ns, 3'000'000'000);
  EXPECT_EQ(trace[3].line, "GraphResult -> 0");

  // 301 passes with the calls in their order, then text mode again.
  size_t i = 4;
  const std::vector<Pass> passes = PassesOfTheTrace(trace, i);
  ASSERT_EQ(passes.size(), size_t(kPasses + 1));
  ASSERT_EQ(i + 1, trace.size());
  EXPECT_EQ(trace[i].line, "RestoreCrtMode");
  int waits = 0, lines = 0;
  for (const auto& call : trace) {
    waits += call.line == "WaitRetrace";
    lines += call.line.rfind("Line ", 0) == 0;
  }
  EXPECT_EQ(waits, kPasses);
  EXPECT_EQ(lines, kPasses * 1200);

  // Pass k draws the mesh of the state after k - 1 advances, one retrace
  // after pass k - 1.
  const int64_t first_retrace = platform::RetraceAfter(3'000'000'000);
  const std::vector<AnimationState> states = StatesByPass();
  std::vector<uint64_t> pictures(kPasses + 1);
  for (int k = 1; k <= kPasses; ++k) {
    SCOPED_TRACE("pass " + std::to_string(k));
    EXPECT_EQ(passes[k].drawn_at_ns, RetraceStartNs(first_retrace + k - 1));
    const std::vector<std::string> expected = ExpectedLines(states[k]);
    EXPECT_EQ(passes[k].lines.size(), 1200u);
    EXPECT_TRUE(passes[k].lines == expected) << "not the mesh of angles " << states[k].angles.first << ", "
                                             << states[k].angles.second << ", " << states[k].angles.third
                                             << " and phase " << states[k].phase;
    pictures[k] = PictureOfLines(passes[k].lines);
  }

  // What the display showed: one picture per retrace, a blank page first,
  // then the picture of the pass before; the picture of pass 301 never.
  const auto& shown = rm.shown();
  ASSERT_EQ(shown.size(), size_t(kPasses));
  const uint64_t blank = PictureHash(std::vector<uint8_t>(640 * 350, 0));
  for (int n = 1; n <= kPasses; ++n) {
    SCOPED_TRACE("retrace " + std::to_string(n));
    const auto& frame = shown[n - 1];
    EXPECT_EQ(frame.refresh, first_retrace + n - 1);
    EXPECT_EQ(frame.at_ns, RetraceStartNs(frame.refresh));
    EXPECT_EQ(frame.hash, n == 1 ? blank : pictures[n - 1]);
    EXPECT_EQ(frame.color10, (platform::Rgb8{85, 255, 85}));
  }
  ASSERT_TRUE(rm.closed().has_value());
  EXPECT_EQ(rm.closed()->hash, pictures[300]);
  EXPECT_EQ(rm.closed()->refresh, first_retrace + kPasses);
  EXPECT_FALSE(rm.machine().card().InGraphics());

  // The run ends at the retrace of pass 301: 3 s, the wait for the first
  // retrace after it, and 300 refreshes.
  const int64_t end = rm.clock().NowNs();
  const double period_ns = 1e9 / platform::kRefreshHz;
  EXPECT_EQ(end, RetraceStartNs(first_retrace + 300));
  EXPECT_GT(end, 3e9 + 300 * period_ns);
  EXPECT_LE(end, 3e9 + 301 * period_ns);
}

TEST(WavemeshRun, WithoutADisplayItSaysWhyAndEnds) {
  RecordingMachine rm(false, platform::NoDisplayOpener("no display on this machine"));
  const int status = platform::RunOnMachine(rm.machine(), WavemeshProgram);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(rm.console(), "Graphics error: Graphics hardware not detected\r\nProgram aborted.\r\n");
  EXPECT_EQ(rm.errors(), "");
  EXPECT_EQ(rm.clock().NowNs(), 3'000'000'000);

  std::vector<std::string> calls;
  for (const auto& call : rm.trace()) calls.push_back(call.line);
  EXPECT_EQ(calls, (std::vector<std::string>{"Delay 3000", "RegisterBGIdriver -> 9", "InitGraph 9 1 \"\"",
                                             "GraphResult -> -2",
                                             "GraphErrorMsg -2 -> \"Graphics hardware not detected\""}));
  EXPECT_TRUE(rm.shown().empty());
  EXPECT_EQ(rm.displays_opened(), 0);
  // Nothing of the animation was set up.
  EXPECT_EQ(Bits(phaseStep), 0u);
  EXPECT_EQ(frameCounter, 0);
  EXPECT_EQ(vertexCount, 0);
  EXPECT_EQ(edgeCount, 0);
}

}  // namespace
}  // namespace wavemesh
