// The page's module: the demos of the programs' table, run by the page
// through the web host.
#include <vector>

#include "host/demo_programs.h"
#include "web_host/web_host.h"

int main() {
  // The web host keeps the span it is given: the list lives as long as the
  // module.
  static std::vector<platform::WebProgram> programs;
  for (const platform::DemoProgram& p : platform::DemoPrograms()) programs.push_back({p.name, p.entry});
  return platform::ServeWebPrograms(programs);
}
