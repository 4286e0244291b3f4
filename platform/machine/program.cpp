/*
 * Runs a program's entry with the machine in scope and turns a return, ProgramExit or
 * RunInterrupted into a status; other exceptions pass through.
 */
#include "machine/program.h"

#include <cstdio>

#include "machine/interrupt.h"

namespace platform {

int RunOnMachine(Machine& machine, ProgramEntry entry) {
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
