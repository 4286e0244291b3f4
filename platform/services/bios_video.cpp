/*
 * Sets modes and colours and gives access to video memory, all on the current Machine.
 */
#include "services/bios_video.h"

#include <string>

#include "machine/machine.h"
#include "machine/trace.h"
#include "services/console.h"
#include "services/end_program.h"

namespace bios {

// Returns only if the switch succeeded: otherwise the reason is reported and EndProgram throws.
void SetVideoMode(uint8_t mode) {
  platform::TraceCall("SetVideoMode", {mode});
  auto& machine = platform::Machine::Current();
  std::string why;
  if (machine.SwitchMode(mode, why)) return;
  console::WriteErrorLine("cannot start the graphics display: " + why);
  platform::EndProgram(1);
}

void SetColorRegister(uint16_t index, uint8_t red, uint8_t green, uint8_t blue) {
  platform::TraceCall("SetColorRegister", {index, red, green, blue});
  auto& machine = platform::Machine::Current();
  machine.TakeTurn();  // retraces that fell due showed the old colour
  // The index wraps at 256 and each channel keeps its low six bits, so 64 becomes 0, not 63.
  machine.card().dac()[index & 0xFF] = {uint8_t(red & 63), uint8_t(green & 63), uint8_t(blue & 63)};
}

uint8_t* VideoMemory() { return platform::Machine::Current().card().video_memory().data(); }

}  // namespace bios
