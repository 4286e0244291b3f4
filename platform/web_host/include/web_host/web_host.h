// Running the programs in a web page: what replaces RunProgram there.
//
// A desktop process runs one program and exits; a page keeps its module
// loaded and plays programs on its canvas as the person asks. So main()
// only hands ServeWebPrograms the programs this module holds, and the page
// drives the rest through the module's exported functions (see
// web_host.cpp): play a program from a moment, the player's commands and
// keys, its state for the timeline, an animation frame, the picture shown.
#pragma once

#include <span>
#include <string_view>

#include "machine/program.h"

namespace platform {

struct WebProgram {
  std::string_view name;
  ProgramEntry entry;
};

// Keeps `programs` (which must outlive the module) for the page to run.
// Returns 0, main()'s status; the module stays alive after main returns.
int ServeWebPrograms(std::span<const WebProgram> programs);

}  // namespace platform
