// Running a program on a machine.
//
// A program is an entry function that returns its exit code, or ends early
// through EndProgram. RunOnMachine runs it on a given machine and turns every
// way of ending (return, EndProgram, an interrupted run) into an exit
// status; tests and the capture tool use it, and so does the host's
// RunProgram (host/run_program.h), which is what a demo's main() calls.
#pragma once

#include "machine/machine.h"

namespace platform {

using ProgramEntry = int (*)();

int RunOnMachine(Machine& machine, ProgramEntry entry);

}  // namespace platform
