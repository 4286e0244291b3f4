#include "host/run_program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
  {
    Machine machine(std::move(config));
    status = RunOnMachine(machine, entry);
  }  // the machine closes a display left open by an interrupted run
  // Text that could not be written (a full disk, a closed pipe) must not be
  // reported as success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", name.c_str(), std::strerror(errno));
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace platform
