/*
 * Runs a program either as a survey, on a virtual clock with a display that only records when
 * pictures came, or as playback, on a clock paced by the wall clock. Each playback pass gets a
 * fresh clock and machine; the player carries the start position, speed and loop setting between
 * passes.
 */
#include "machine/play_program.h"

#include <memory>
#include <utility>

#include "machine/refresh.h"

namespace platform {
namespace {

// Shows nothing; notes where the pictures were.
class SurveyDisplay final : public Display {
 public:
  explicit SurveyDisplay(RunFacts& facts) : facts_(facts) {}
  void Present(const Picture& picture, int64_t refresh) override {
    // A negative time means no picture yet, so the size kept is the first picture's, while the
    // last time moves with each one.
    if (facts_.first_picture_ns < 0) {
      facts_.first_picture_ns = RetraceStartNs(refresh);
      facts_.width = picture.width;
      facts_.height = picture.height;
    }
    facts_.last_picture_ns = RetraceStartNs(refresh);
  }

 private:
  RunFacts& facts_;
};

}  // namespace

RunFacts SurveyProgram(const std::string& name, ProgramEntry entry) {
  RunFacts facts;
  VirtualClock clock;
  MachineConfig config;
  config.program_name = name;
  config.clock = &clock;
  config.open_display = [&facts](const DisplayRequest&, std::string&) -> std::unique_ptr<Display> {
    return std::make_unique<SurveyDisplay>(facts);
  };
  config.console_out = [](std::string_view) {};
  config.error_out = [](std::string_view) {};
  {
    // The inner scope destroys the machine before the end time is read.
    Machine machine(std::move(config));
    RunOnMachine(machine, entry);
  }
  facts.end_ns = clock.NowNs();
  return facts;
}

int PlayProgram(ProgramEntry entry, const MachineConfig& base, Clock& wall, Screen& screen, Player& player) {
  for (;;) {
    PacedClock clock(wall);
    clock.SetSpeed(player.speed_log2);
    // Copied anew on each pass, since the machine takes the config by move.
    MachineConfig config = base;
    config.clock = &clock;
    config.paced = &clock;
    config.screen = &screen;
    config.player = &player;
    config.open_display = nullptr;  // the screen's
    config.prepare_display = nullptr;
    int status = 0;
    try {
      Machine machine(std::move(config));
      // Also from 0: arriving there shows what the start shows (black in
      // text mode), in place of the last run's picture.
      machine.SeekForward(player.start_at_ns);
      status = RunOnMachine(machine, entry);
    } catch (const RunRestart& restart) {
      // RunOnMachine lets RunRestart through, and unwinding has already destroyed the machine; the
      // next pass seeks forward to at_ns.
      player.start_at_ns = restart.at_ns;
      continue;
    }
    if (status == 0 && player.loop) {
      player.start_at_ns = 0;
      continue;
    }
    return status;
  }
}

}  // namespace platform
