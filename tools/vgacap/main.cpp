#include <string>
#include <vector>

#include "machine/interrupt.h"
#include "tools/vgacap/vgacap_main.h"

int main(int argc, char** argv) {
  // Ctrl+C and SIGTERM end the run through the machine, which unwinds it so
  // that every temporary file is removed.
  platform::InstallInterruptHandlers();
  return vgacap::VgacapMain(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
