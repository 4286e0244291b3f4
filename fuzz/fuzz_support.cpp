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
    platform::MachineConfig config = platform::RecordingMachineConfig("fuzz", clock);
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
