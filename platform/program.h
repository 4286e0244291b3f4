// Running a program on a machine.
//
// A program is an entry function that returns its exit code, or ends early
// through EndProgram. RunOnMachine runs it on a given machine and turns every
// way of ending (return, EndProgram, an interrupted run) into an exit
// status; tests and the capture tool use it. RunProgram is what a demo's
// main() calls: the real clock, the display chosen for this host, and
// Ctrl+C / SIGTERM ending the run cleanly.
#pragma once

#include <string>

#include "platform/machine.h"

namespace platform {

using ProgramEntry = int (*)();

int RunOnMachine(Machine& machine, ProgramEntry entry);

int RunProgram(const std::string& name, ProgramEntry entry);

}  // namespace platform
