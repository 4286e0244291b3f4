// Running a program as a desktop process: what a demo's main() calls.
//
// The program runs on a machine with the real clock and the first of the
// displays compiled into this build that opens (host/display_select.h), and
// Ctrl+C or SIGTERM end the run cleanly. Returns the program's exit status.
#pragma once

#include <string>

namespace platform {

int RunProgram(const std::string& name, int (*entry)());

}  // namespace platform
