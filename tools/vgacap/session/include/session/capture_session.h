// One capture: check the outputs, run the program on the recorder, write
// what it showed.
//
// The order is what makes the outputs trustworthy. Every output is checked
// and opened under a temporary name before the program starts, so a wrong
// folder costs no run. PNG frames and the trace are written while the
// program runs; the GIF keeps each frame's changed rectangle in memory and
// is encoded at the end. Only when the run has ended normally, with exit
// status 0, are the files finished and, once all of them are, renamed into
// place; anything else removes them.
//
// Exit statuses: 0 all written; 1 out of memory; 2 two outputs name one file
// or go to standard output; 3 an output cannot be written where asked (found
// before the run); 4 writing failed;
// 128 + signal when the run was interrupted (130 for Ctrl+C); the program's
// own status when it failed.
#pragma once

#include <cstdio>

#include "cli/options.h"

namespace vgacap {

inline constexpr int kExitUsage = 2;
inline constexpr int kExitOutputUnusable = 3;
inline constexpr int kExitWriteFailed = 4;
inline constexpr int kExitOutOfMemory = 1;

// `out` and `err` stand for standard output and standard error.
int RunCapture(const Options& options, std::FILE* out, std::FILE* err);

}  // namespace vgacap
