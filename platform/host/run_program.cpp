#include "host/run_program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include "host/display_select.h"
#include "host/process_setup.h"
#include "machine/clock.h"
#include "machine/interrupt.h"
#include "machine/paced_clock.h"
#include "machine/play_program.h"
#include "machine/program.h"

namespace platform {
namespace {

// The speed a run starts at: VGADEMOS_SPEED, 1 x when unset or empty. False,
// having said why, for a value that is no speed.
bool StartSpeed(const std::string& name, int& speed_log2) {
  speed_log2 = 0;
  const char* text = std::getenv("VGADEMOS_SPEED");
  if (!text || !*text || SpeedFromText(text, speed_log2)) return true;
  std::fprintf(stderr, "%s: VGADEMOS_SPEED is '%s', not a speed: give 1/8, 1/4, 1/2, 1, 2, 4 or 8\n", name.c_str(),
               text);
  return false;
}

int Run(const std::string& name, ProgramEntry entry) {
  RealClock wall;
  MachineConfig config;
  config.program_name = name;
  Player player;
  if (!StartSpeed(name, player.speed_log2)) return 1;
  player.facts = SurveyProgram(name, entry);
  const DisplayRequest request{name, player.facts.width, player.facts.height};
  std::string why;
  bool untried = false;
  std::unique_ptr<Screen> screen;
  if (player.facts.width > 0) screen = OpenHostScreen(request, why, untried);
  // The wall clock started with the process (near enough: its set-up before
  // this is a few system calls), so the screen's opening comes out of a
  // program's opening pause.
  if (screen) return PlayProgram(entry, config, wall, *screen, player, 0);

  // No screen: one run, paced all the same, on a display opened at graphics
  // start-up, or on none (the program's own failure path then says so).
  PacedClock clock(wall);
  clock.SetSpeed(player.speed_log2);
  config.clock = &clock;
  if (untried || player.facts.width == 0) {
    config.open_display = HostDisplayOpener();
    config.prepare_display = HostDisplayPreparer();
  } else {
    config.open_display = [why](const DisplayRequest&, std::string& reason) -> std::unique_ptr<Display> {
      reason = why;
      return nullptr;
    };
  }
  Machine machine(std::move(config));  // closes a display left open by an interrupted run
  return RunOnMachine(machine, entry);
}

}  // namespace

int RunProgram(const std::string& name, ProgramEntry entry) {
  PrepareProcess();
  InstallInterruptHandlers();
  WatchTheEnd();
  int status;
  try {
    status = Run(name, entry);
  } catch (const std::bad_alloc&) {
    // The machine and its display are gone by now, the terminal given back,
    // so the line lands on the normal screen.
    std::fprintf(stderr, "%s: out of memory\n", name.c_str());
    return 1;
  } catch (const std::system_error& error) {
    // A thread that could not start (the drawing's, when memory or
    // processes ran out).
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
    return 1;
  } catch (const RunInterrupted& interrupted) {
    // Ended while a screen was being opened (an X server that does not
    // answer, then Ctrl+C).
    return interrupted.exit_status;
  }
  // Text that could not be written (a full disk, a closed pipe) must not be
  // reported as success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", name.c_str(), std::strerror(errno));
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace platform
