// The console: the text screen the programs start from, and the run time's
// millisecond delay.
//
// Text goes to standard output; an end of line is CR LF, as on the text
// screen it stands for. The delay returns `ms` milliseconds after the call,
// to within tens of microseconds on the real clock.
//
// WriteErrorLine is for a program that has to give up: the running program's
// name, ": ", the text and a line feed go to standard error, where a shell
// user sees them apart from the program's ordinary output.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

void Write(std::string_view text);
void WriteLine(std::string_view text);  // text, then CR LF
void WriteErrorLine(std::string_view text);
void Delay(uint16_t ms);

}  // namespace console
