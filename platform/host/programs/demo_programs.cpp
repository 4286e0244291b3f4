/*
 * Answers every query from one constant table, so the list, the lookup and the joined names agree
 * in content and order.
 */
#include "host/demo_programs.h"

#include <array>

#include "bobtrail/program_flow.h"
#include "wavemesh/frame_loop.h"

namespace platform {
namespace {

constexpr std::array<DemoProgram, 2> kPrograms = {{
    {"wavemesh", wavemesh::WavemeshProgram, 640, 350},
    {"bobtrail", bobtrail::BobtrailProgram, 320, 200},
}};

}  // namespace

std::span<const DemoProgram> DemoPrograms() { return kPrograms; }

const DemoProgram* FindDemoProgram(std::string_view name) {
  for (const DemoProgram& p : kPrograms) {
    // The match is exact, case included, and the pointer stays valid because the table is static.
    if (p.name == name) return &p;
  }
  return nullptr;
}

std::string DemoProgramNames() {
  std::string names;
  for (const DemoProgram& p : kPrograms) {
    if (!names.empty()) names += ", ";
    names += p.name;
  }
  return names;
}

}  // namespace platform
