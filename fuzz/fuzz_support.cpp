#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/recorder.h"

namespace fuzz {
namespace {

struct FuzzMachine {
  platform::VirtualClock clock;
  platform::Machine machine{[this] {
    platform::MachineConfig config;
    config.program_name = "fuzz";
    config.clock = &clock;
    config.open_display = platform::RecorderOpener({});
    return config;
  }()};
  platform::MachineScope scope{machine};
};

}  // namespace

platform::Machine& TheMachine() {
  static FuzzMachine fuzz_machine;
  return fuzz_machine.machine;
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz
