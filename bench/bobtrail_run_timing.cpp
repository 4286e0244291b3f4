// Times a whole bobtrail run on the real clock and this host's display, as
// a user would see it, and reports the animation loop against its budget of
// 5000 waits of 3 ms.
//
// The run is the program itself; only the call trace is watched: the loop
// starts after the last colour register is set (the greeting in between
// takes well under a millisecond) and ends with the switch back to text
// mode. The gaps between successive waits show how much each step cost
// beyond its 3 ms.
//
// Usage: bobtrail_run_timing [--no-window]
//   Without an argument the picture goes to this host's display (run it
//   under a window system, e.g. xvfb-run -a). With --no-window it goes to
//   the in-memory recorder, which costs nothing, so what is left over is
//   the cost of the waits and the drawing alone.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bobtrail/program_flow.h"
#include "displays/recorder/recorder.h"
#include "host/display_select.h"
#include "machine/clock.h"
#include "machine/machine.h"
#include "machine/program.h"
#include "machine/trace.h"

namespace {

class Stopwatch final : public platform::TraceSink {
 public:
  explicit Stopwatch(platform::Clock& clock) : clock_(clock) {}
  void Write(std::string_view line) override {
    const int64_t now = clock_.NowNs();
    if (line.starts_with("SetColorRegister 255 ")) loop_start_ns = now;
    if (line == "Delay 3") delay_calls_ns.push_back(now);
    if (line == "SetVideoMode 3") loop_end_ns = now;
  }
  int64_t loop_start_ns = -1;
  int64_t loop_end_ns = -1;
  std::vector<int64_t> delay_calls_ns;

 private:
  platform::Clock& clock_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool no_window = argc > 1 && std::string_view(argv[1]) == "--no-window";
  platform::RealClock clock;
  Stopwatch stopwatch(clock);
  platform::MachineConfig config;
  config.program_name = "bobtrail";
  config.clock = &clock;
  config.open_display = no_window ? platform::RecorderOpener({}) : platform::HostDisplayOpener();
  config.trace = &stopwatch;
  int status;
  int64_t presented;
  {
    platform::Machine machine(std::move(config));
    status = platform::RunOnMachine(machine, bobtrail::BobtrailProgram);
    presented = machine.refreshes_presented();
  }
  if (status != 0 || stopwatch.loop_start_ns < 0 || stopwatch.loop_end_ns < 0) {
    std::fprintf(stderr, "bobtrail_run_timing: the run ended with status %d before its loop finished\n", status);
    return 1;
  }
  const double loop_s = double(stopwatch.loop_end_ns - stopwatch.loop_start_ns) * 1e-9;
  const double budget_s = double(bobtrail::BOB_STEPS) * bobtrail::STEP_DELAY_MS * 1e-3;
  std::vector<int64_t> gaps;
  const auto& calls = stopwatch.delay_calls_ns;
  for (size_t i = 1; i < calls.size(); ++i) gaps.push_back(calls[i] - calls[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  auto gap_us = [&](double q) { return gaps.empty() ? 0.0 : double(gaps[size_t(q * double(gaps.size() - 1))]) * 1e-3; };
  std::printf("steps: %zu waits\n", calls.size());
  std::printf("animation loop: %.4f s against %.4f s (%+.3f %%)\n", loop_s, budget_s,
              (loop_s / budget_s - 1.0) * 100.0);
  std::printf("step to step: median %.1f us, 99th percentile %.1f us, max %.1f us\n", gap_us(0.5), gap_us(0.99),
              gap_us(1.0));
  std::printf("pictures presented: %lld (%.2f per second of loop)\n", static_cast<long long>(presented),
              double(presented) / loop_s);
  return 0;
}
