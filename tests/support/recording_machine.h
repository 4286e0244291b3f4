// A machine for tests: the virtual clock, an in-memory display that keeps
// every picture it is shown, a call trace stamped with the virtual time, and
// the console captured in strings. Make it current with `scope()` or run a
// program on it with platform::RunOnMachine.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "displays/recorder/recorder.h"
#include "machine/clock.h"
#include "machine/machine.h"

namespace testing_support {

// FNV-1a over the bytes of a picture: enough to tell pictures apart.
inline uint64_t PictureHash(std::span<const uint8_t> pixels) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : pixels) h = (h ^ b) * 1099511628211ull;
  return h;
}

struct Shown {
  int64_t refresh = 0;  // the retrace it was scanned out at
  int64_t at_ns = 0;    // virtual time when the display got it
  uint64_t hash = 0;
  std::vector<uint8_t> pixels;  // only when the machine keeps pixels
  platform::Rgb8 color10{};     // the palette entry the demos draw with
};

struct TracedCall {
  int64_t at_ns;
  std::string line;
};

class RecordingMachine {
 public:
  // `opener` replaces the recording display (e.g. NoDisplayOpener).
  explicit RecordingMachine(bool keep_pixels = true, platform::DisplayOpener opener = {})
      : keep_pixels_(keep_pixels), sink_(this), machine_(Config(std::move(opener))) {}

  platform::Machine& machine() { return machine_; }
  platform::VirtualClock& clock() { return clock_; }
  const std::vector<Shown>& shown() const { return shown_; }
  const std::optional<Shown>& closed() const { return closed_; }
  const std::vector<TracedCall>& trace() const { return trace_; }
  const std::string& console() const { return console_; }
  const std::string& errors() const { return errors_; }
  int displays_opened() const { return displays_opened_; }

  platform::MachineScope scope() { return platform::MachineScope(machine_); }

 private:
  class Sink final : public platform::TraceSink {
   public:
    explicit Sink(RecordingMachine* owner) : owner_(owner) {}
    void Write(std::string_view line) override {
      owner_->trace_.push_back({owner_->clock_.NowNs(), std::string(line)});
    }

   private:
    RecordingMachine* owner_;
  };

  Shown Capture(const platform::Picture& picture, int64_t refresh) {
    Shown s;
    s.refresh = refresh;
    s.at_ns = clock_.NowNs();
    s.hash = PictureHash(picture.pixels);
    if (keep_pixels_) s.pixels.assign(picture.pixels.begin(), picture.pixels.end());
    s.color10 = picture.palette[10];
    return s;
  }

  platform::MachineConfig Config(platform::DisplayOpener opener) {
    platform::MachineConfig config;
    config.program_name = "test";
    config.clock = &clock_;
    config.trace = &sink_;
    config.console_out = [this](std::string_view t) { console_ += t; };
    config.error_out = [this](std::string_view t) { errors_ += t; };
    platform::DisplayOpener inner =
        opener ? std::move(opener)
               : platform::RecorderOpener(
                     [this](const platform::Picture& p, int64_t refresh) { shown_.push_back(Capture(p, refresh)); },
                     [this](const platform::Picture& p, int64_t refresh) { closed_ = Capture(p, refresh); });
    config.open_display = [this, inner = std::move(inner)](const platform::DisplayRequest& request,
                                                           std::string& why) {
      auto display = inner(request, why);
      if (display) ++displays_opened_;
      return display;
    };
    return config;
  }

  bool keep_pixels_;
  platform::VirtualClock clock_;
  std::vector<Shown> shown_;
  std::optional<Shown> closed_;
  std::vector<TracedCall> trace_;
  std::string console_;
  std::string errors_;
  int displays_opened_ = 0;
  Sink sink_;
  platform::Machine machine_;
};

}  // namespace testing_support
