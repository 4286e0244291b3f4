/*
 * Turns a return or either early-exit exception into one status; other exceptions propagate.
 */
#include <cstdio>

#include "platform/interrupt.h"
#include "platform/program.h"

namespace platform {

int RunOnMachine(Machine& machine, ProgramEntry entry) {
  // Outside the try, so it outlasts the handlers and the flush.
  MachineScope scope(machine);
  int status;
  try {
    status = entry();
  } catch (const ProgramExit& exit) {
    status = exit.exit_status;
  } catch (const RunInterrupted& interrupted) {
    status = interrupted.exit_status;
  }
  std::fflush(stdout);
  return status;
}

}  // namespace platform
