#include "displays/terminal/terminal_keys.h"

namespace platform::terminal {

std::vector<TerminalKey> ParseKeys(std::string_view bytes) {
  std::vector<TerminalKey> keys;
  size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i++];
    if (c == '\033') {
      if (i == bytes.size()) {
        keys.push_back(TerminalKey::kStop);
        break;
      }
      const char next = bytes[i++];
      if (next == '[') {
        // A control sequence: parameters and intermediates, then one final
        // byte from @ to ~.
        while (i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~')) ++i;
        if (i < bytes.size()) ++i;
      } else if (next == 'O') {
        if (i < bytes.size()) ++i;  // F1-F4 and keypad keys: ESC O and one byte
      }
      keys.push_back(TerminalKey::kOther);
      continue;
    }
    switch (c) {
      case 'q': case 'Q': keys.push_back(TerminalKey::kStop); break;
      case 'p': case 'P': keys.push_back(TerminalKey::kPause); break;
      case 's': case 'S': keys.push_back(TerminalKey::kScreenshot); break;
      default: keys.push_back(TerminalKey::kOther); break;
    }
  }
  return keys;
}

}  // namespace platform::terminal
