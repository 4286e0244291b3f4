// Keys typed into the terminal while it shows the picture.
//
// The terminal sends bytes, not keys: a letter is one byte, a function or
// arrow key an escape sequence (ESC [ ... or ESC O x), Alt with a key ESC
// and the key. Esc itself is a lone ESC, which the terminal sends by itself,
// so an ESC that ends what was read is the Esc key.
#pragma once

#include <string_view>
#include <vector>

namespace platform::terminal {

enum class TerminalKey {
  kOther,       // any other key: swallowed, or resumes a pause
  kStop,        // q or Esc: ends the run as Ctrl+C does
  kPause,       // p: pauses (and, as any key, resumes)
  kScreenshot,  // s: saves the picture on screen
};

// The keys in `bytes`, one read's worth, in order.
std::vector<TerminalKey> ParseKeys(std::string_view bytes);

}  // namespace platform::terminal
