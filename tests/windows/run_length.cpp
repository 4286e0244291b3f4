// Prints the length of a whole run of the demo named on the command line,
// in nanoseconds of emulated time, as the player finds it (a free run on the
// virtual clock): the ideal that the window tests hold a real run's wall
// time against.
#include <cstdio>
#include <string>

#include "machine/play_program.h"
#include "host/demo_programs.h"

int main(int argc, char** argv) {
  const platform::DemoProgram* demo = argc == 2 ? platform::FindDemoProgram(argv[1]) : nullptr;
  if (!demo) {
    std::fprintf(stderr, "usage: run_length %s\n", platform::DemoProgramNames().c_str());
    return 2;
  }
  const platform::RunFacts facts = platform::SurveyProgram(std::string(demo->name), demo->entry);
  std::printf("%lld\n", static_cast<long long>(facts.end_ns));
  return 0;
}
