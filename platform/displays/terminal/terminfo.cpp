#include "displays/terminal/terminfo.h"

#include <term.h>

namespace platform::terminal {

bool DescribeTerminal(const std::string& term, TerminfoDescription& description) {
  // Loaded without touching any terminal (no descriptor), and dropped
  // again, leaving terminfo's current terminal as it was.
  int error = 0;
  TERMINAL* previous = cur_term;
  if (setupterm(term.c_str(), -1, &error) != 0) return false;
  const int colours = tigetnum(const_cast<char*>("colors"));
  description.colours = colours > 0 ? colours : 0;
  // tigetstr answers (char*)-1 for a name that is not a string capability;
  // "cup" always is one, so a non-null answer is the capability itself.
  const char* cup = tigetstr(const_cast<char*>("cup"));
  description.cursor_to_pos = cup != nullptr;
  del_curterm(cur_term);
  set_curterm(previous);
  return true;
}

}  // namespace platform::terminal
