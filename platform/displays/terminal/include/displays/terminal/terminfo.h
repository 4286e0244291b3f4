// The terminal's terminfo description: what the terminal says it can do.
//
// Kept to this one function, since terminfo's header defines hundreds of
// lower-case macros (lines, columns, tab, ...) that no other file should see.
#pragma once

#include <string>

namespace platform::terminal {

struct TerminfoDescription {
  int colours = 0;             // the most colours ("colors"); 0 for none
  bool cursor_to_pos = false;  // the cursor can be placed ("cup")
};

// False when terminfo has no description of `term`.
bool DescribeTerminal(const std::string& term, TerminfoDescription& description);

}  // namespace platform::terminal
