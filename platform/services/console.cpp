/*
 * Passes program output, error lines and delays on to the current Machine.
 */
#include "services/console.h"

#include <string>

#include "machine/machine.h"
#include "machine/trace.h"

namespace console {

void Write(std::string_view text) { platform::Machine::Current().WriteConsole(text); }

void WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  platform::Machine::Current().WriteConsole(line);
}

void WriteErrorLine(std::string_view text) {
  platform::Machine& machine = platform::Machine::Current();
  // For a program named `demo`, the text `no mode` goes out as `demo: no mode`, ended by a bare
  // LF.
  std::string line = machine.program_name();
  line += ": ";
  line += text;
  line += "\n";
  machine.WriteError(line);
}

void Delay(uint16_t ms) {
  platform::TraceCall("Delay", {ms});
  platform::Machine::Current().DelayMs(ms);
}

}  // namespace console
