// The in-memory display: hands every presented picture to a callback.
//
// Used by the tests and the capture tool. It never fails to open and shows
// nothing itself, so a program can run with no window system at all.
#pragma once

#include <functional>

#include "machine/display.h"
#include "machine/machine.h"

namespace platform {

class Recorder final : public Display {
 public:
  using FrameFn = std::function<void(const Picture&, int64_t refresh)>;

  Recorder(FrameFn on_present, FrameFn on_close)
      : on_present_(std::move(on_present)), on_close_(std::move(on_close)) {}

  void Present(const Picture& picture, int64_t refresh) override {
    if (on_present_) on_present_(picture, refresh);
  }
  void Close(const Picture& last, int64_t refresh) override {
    if (on_close_) on_close_(last, refresh);
  }

 private:
  FrameFn on_present_;
  FrameFn on_close_;
};

// An opener that always gives a Recorder with these callbacks.
DisplayOpener RecorderOpener(Recorder::FrameFn on_present, Recorder::FrameFn on_close = {});

// A machine configuration whose display is a recorder with these callbacks:
// for tests, benchmarks and tools that run a program off screen.
MachineConfig RecordingMachineConfig(std::string program_name, Clock& clock, Recorder::FrameFn on_present = {},
                                     Recorder::FrameFn on_close = {});

// An opener that always fails, as a machine with no display would.
DisplayOpener NoDisplayOpener(std::string why);

}  // namespace platform
