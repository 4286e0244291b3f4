/*
 * Keeps one lazily built machine per process, on a virtual clock, which the mode setters share and
 * which keeps its state between calls.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "displays/recorder/recorder.h"
#include "machine/clock.h"
#include "services/bios_video.h"
#include "services/graph.h"

namespace fuzz {
namespace {

// Member order matters: each member is built after the one it uses and destroyed before it.
struct FuzzMachine {
  platform::VirtualClock clock;
  platform::Machine machine{platform::RecordingMachineConfig("fuzz", clock)};
  platform::MachineScope scope{machine};
};

}  // namespace

platform::Machine& TheMachine() {
  static FuzzMachine fuzz_machine;
  return fuzz_machine.machine;
}

void StartGraphics640x350Once() {
  static const bool started = [] {
    TheMachine();
    graph::RegisterBGIdriver(graph::VgaDriver());
    int16_t driver = graph::VGA, mode = graph::VGAMed;
    graph::InitGraph(driver, mode, "");
    Check(graph::GraphResult() == graph::kOk, "InitGraph in 640 x 350 succeeds");
    Check(graph::GetMaxX() == 639 && graph::GetMaxY() == 349, "the mode is 640 x 350");
    return true;
  }();
  (void)started;
}

void SetMode320x200Once() {
  // The static initialiser runs once, so later calls neither set the mode nor clear the screen.
  static const bool set = [] {
    TheMachine();
    bios::SetVideoMode(bios::kGraphicsMode320x200x256);
    return true;
  }();
  (void)set;
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  // Aborting, unlike returning, makes a fuzzer report the current input as a crash.
  std::abort();
}

}  // namespace fuzz
