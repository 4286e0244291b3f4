/*
 * Keeps a fixed table of the two demos, with their entry functions and picture sizes, and finds
 * one by its exact name.
 */
#include "cli/programs.h"

#include <array>

#include "bobtrail/program_flow.h"
#include "wavemesh/frame_loop.h"

namespace vgacap {
namespace {

constexpr std::array<KnownProgram, 2> kPrograms = {{
    {"wavemesh", wavemesh::WavemeshProgram, 640, 350},
    {"bobtrail", bobtrail::BobtrailProgram, 320, 200},
}};

}  // namespace

const KnownProgram* FindProgram(std::string_view name) {
  for (const KnownProgram& p : kPrograms) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// Written by hand, so it must follow kPrograms.
std::string_view ProgramNames() { return "wavemesh, bobtrail"; }

}  // namespace vgacap
