// A machine for running bobtrail's pieces in-process: the virtual clock, a
// recorder in place of the window, and capture of everything the program
// says, the calls it makes and the picture the display was left with.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "displays/recorder/recorder.h"
#include "machine/clock.h"
#include "machine/machine.h"
#include "machine/trace.h"
#include "machine/vga_card.h"

namespace bobtrail {

namespace bobtrail_test {

using VideoMemory = std::array<uint8_t, platform::kVideoMemoryBytes>;

class CallLog final : public platform::TraceSink {
 public:
  void Write(std::string_view line) override {
    lines.emplace_back(line);
    if (on_line) on_line(lines.back());
  }
  std::vector<std::string> lines;
  std::function<void(const std::string&)> on_line;
};

struct Options {
  bool fail_allocations = false;
  std::optional<std::string> no_display_because;  // set: no display opens
};

class BobtrailMachine {
 public:
  explicit BobtrailMachine(const Options& options = {}) : machine_(Config(options)) {}

  platform::Machine& machine() { return machine_; }
  VideoMemory& video_memory() { return machine_.card().video_memory(); }

  std::string console_text;
  std::string error_text;
  CallLog calls;
  std::optional<platform::OwnedPicture> last_picture;  // handed to Close
  int64_t pictures_presented = 0;

 private:
  platform::MachineConfig Config(const Options& options) {
    platform::MachineConfig config;
    config.program_name = "bobtrail";
    config.clock = &clock_;
    if (options.no_display_because) {
      config.open_display = platform::NoDisplayOpener(*options.no_display_because);
    } else {
      config.open_display = platform::RecorderOpener(
          [this](const platform::Picture&, int64_t) { ++pictures_presented; },
          [this](const platform::Picture& last, int64_t) { last_picture = platform::OwnedPicture::From(last); });
    }
    config.trace = &calls;
    config.console_out = [this](std::string_view t) { console_text += t; };
    config.error_out = [this](std::string_view t) { error_text += t; };
    config.fail_allocations = options.fail_allocations;
    return config;
  }

  platform::VirtualClock clock_;
  platform::Machine machine_;
};

// A machine made current for one test, for calling the pieces directly.
struct ScopedMachine {
  BobtrailMachine machine;
  platform::MachineScope scope{machine.machine()};
  VideoMemory& video_memory() { return machine.video_memory(); }
};

}  // namespace bobtrail_test

}  // namespace bobtrail
