#include "host/run_program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include "host/display_select.h"
#include "machine/clock.h"
#include "machine/interrupt.h"
#include "machine/program.h"

namespace platform {

int RunProgram(const std::string& name, ProgramEntry entry) {
  InstallInterruptHandlers();
  RealClock clock;
  MachineConfig config;
  config.program_name = name;
  config.clock = &clock;
  config.open_display = HostDisplayOpener();
  config.prepare_display = HostDisplayPreparer();
  int status;
  try {
    Machine machine(std::move(config));  // closes a display left open by an interrupted run
    status = RunOnMachine(machine, entry);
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
