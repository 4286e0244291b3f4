/*
 * Ends the run by throwing ProgramExit, after flushing standard output.
 */
#include "services/end_program.h"

#include <cstdio>

#include "machine/interrupt.h"

namespace platform {

void EndProgram(int exit_status) {
  std::fflush(stdout);
  throw ProgramExit{exit_status};
}

}  // namespace platform
