/*
 * Builds display openers for running off screen: one that makes a Recorder, one that fails with a
 * given message, and a machine configuration using the first.
 */
#include "displays/recorder/recorder.h"

namespace platform {

DisplayOpener RecorderOpener(Recorder::FrameFn on_present, Recorder::FrameFn on_close) {
  return [on_present = std::move(on_present), on_close = std::move(on_close)](const DisplayRequest&, std::string&) {
    // Copies the callbacks instead of moving them, so the opener can be called again.
    return std::make_unique<Recorder>(on_present, on_close);
  };
}

MachineConfig RecordingMachineConfig(std::string program_name, Clock& clock, Recorder::FrameFn on_present,
                                     Recorder::FrameFn on_close) {
  MachineConfig config;
  config.program_name = std::move(program_name);
  // Only the address is kept, so the clock must outlive the configuration's use.
  config.clock = &clock;
  config.open_display = RecorderOpener(std::move(on_present), std::move(on_close));
  return config;
}

DisplayOpener NoDisplayOpener(std::string why) {
  return [why = std::move(why)](const DisplayRequest&, std::string& out) -> std::unique_ptr<Display> {
    out = why;
    return nullptr;
  };
}

}  // namespace platform
