// The programs vgacap can run: each demo's own entry function, by name.
#pragma once

#include <string_view>

#include "machine/program.h"

namespace vgacap {

struct KnownProgram {
  std::string_view name;
  platform::ProgramEntry entry;
  // The picture of its graphics mode, so that output sizes can be checked
  // before the run.
  int width;
  int height;
};

// Null when `name` is not one of the demos.
const KnownProgram* FindProgram(std::string_view name);

// "wavemesh, bobtrail", for messages.
std::string_view ProgramNames();

}  // namespace vgacap
