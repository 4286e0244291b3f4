/*
 * Runs the wavemesh program once, turns its text trace back into segments grouped by pass, and
 * keeps them for the life of the process.
 */
#include "bench/captured_frame.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "displays/recorder/recorder.h"
#include "machine/clock.h"
#include "machine/machine.h"
#include "machine/program.h"
#include "machine/trace.h"
#include "wavemesh/frame_loop.h"

namespace bench {
namespace {

class PassLines final : public platform::TraceSink {
 public:
  void Write(std::string_view line) override {
    if (line.starts_with("SetVisualPage ")) frames.emplace_back();
    // Lines traced before the first SetVisualPage belong to no pass and are dropped, so back()
    // below always has a frame.
    if (frames.empty() || !line.starts_with("Line ")) return;
    Segment s{};
    // sscanf needs a terminated string, which a string_view does not promise.
    const std::string text(line);
    if (std::sscanf(text.c_str(), "Line %d %d %d %d", &s.x1, &s.y1, &s.x2, &s.y2) != 4) std::abort();
    frames.back().push_back(s);
  }
  std::vector<Frame> frames;
};

std::vector<Frame> Capture() {
  // Sink and clock are declared before the machine, which is given pointers to them, so they
  // outlive it.
  PassLines sink;
  platform::VirtualClock clock;
  platform::MachineConfig config = platform::RecordingMachineConfig("wavemesh", clock);
  config.trace = &sink;
  platform::Machine machine(std::move(config));
  if (platform::RunOnMachine(machine, wavemesh::WavemeshProgram) != 0 || sink.frames.empty()) {
    std::fprintf(stderr, "captured_frame: the wavemesh run failed\n");
    std::abort();
  }
  // A member is not moved implicitly on return; without std::move every frame would be copied.
  return std::move(sink.frames);
}

}  // namespace

const std::vector<Frame>& RunFrames() {
  static const std::vector<Frame> frames = Capture();
  return frames;
}

int CountClipped(const Frame& segments) {
  const auto off = [](int x, int y) { return x < 0 || x >= kPageWidth || y < 0 || y >= kPageHeight; };
  int n = 0;
  // A segment with both ends off counts once: (-1, 0) to (640, 5) adds 1.
  for (const Segment& s : segments) n += off(s.x1, s.y1) || off(s.x2, s.y2) ? 1 : 0;
  return n;
}

}  // namespace bench
