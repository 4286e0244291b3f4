// A name from the command line or the file system, made safe to print.
//
// File names may hold any byte but '/' and NUL, including the escape codes
// that move the cursor, retitle the window or clear the terminal. A message
// that echoed them raw would act on the terminal of whoever reads it, so
// every name goes through Quoted(): in single quotes, with control
// characters, DEL, the C1 controls, the characters that reorder text
// (bidirectional overrides) and bytes that are no valid UTF-8 written as
// \xHH escapes. Where the locale is not UTF-8 every byte above 0x7f is
// escaped too, since a terminal in an 8-bit code reads 0x80-0x9f as
// controls. A backslash and a single quote are escaped as well, so the
// quoted text reads back unambiguously.
#pragma once

#include <string>
#include <string_view>

namespace vgacap {

std::string Quoted(std::string_view name);

// The same with UTF-8 kept or not, whatever the locale (for tests).
std::string Quoted(std::string_view name, bool keep_utf8);

}  // namespace vgacap
