// The demos this system runs, by name: one table for every host that runs
// them by name (vgacap, the web page), each with its entry function and the
// picture of its graphics mode.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "machine/program.h"

namespace platform {

struct DemoProgram {
  std::string_view name;
  ProgramEntry entry;
  // The picture of its graphics mode, so that output sizes can be checked
  // before a run.
  int width;
  int height;
};

// In the order they are listed to a person.
std::span<const DemoProgram> DemoPrograms();

// Null when `name` is not one of the demos.
const DemoProgram* FindDemoProgram(std::string_view name);

// "wavemesh, bobtrail", for messages.
std::string DemoProgramNames();

}  // namespace platform
