// Keys typed into the terminal, read back from the bytes it sends.
//
// The terminal sends bytes, not keys: a letter is one byte (or a few, in
// UTF-8), an arrow or a function key an escape sequence (ESC [ params final,
// ESC O x), Alt with a key ESC and the key, the Esc key a lone ESC. A read
// can end anywhere, even inside a sequence, and a burst of keys can hold
// many sequences, so bytes are parsed whole: what is unfinished at the end
// of a read waits for the next. A lone ESC is the Esc key only when nothing
// follows it within kEscapeDelayMs, as terminal programs have it; a
// sequence left unfinished as long is dropped.
//
// Known: arrows (with Shift, Alt, Ctrl as CSI 1;m X), Home and End in their
// three forms, Backspace (DEL and BS), Enter, F11, F12, Alt+Enter and
// control characters (Ctrl+Q). Any other complete sequence (CSI, SS3, and
// the OSC, DCS, APC, PM and SOS strings up to their terminator) is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/key_map.h"

namespace platform::terminal {

class KeyReader {
 public:
  static constexpr int64_t kEscapeDelayMs = 50;
  // Unfinished bytes held at most; more is no sequence a key sends.
  static constexpr size_t kMaxHeld = 512;

  // Appends to `keys` the keys complete in what was held and `bytes`, read
  // at `now_ms` (a monotonic clock); the rest is held for the next read.
  // Call with no bytes to let a held lone ESC count once its delay is up.
  void Feed(std::string_view bytes, int64_t now_ms, std::vector<KeyPress>& keys);

  // Whether bytes are held; then Feed must be called again by
  // deadline_ms(), with or without new bytes.
  bool holding() const { return !held_.empty(); }
  int64_t deadline_ms() const { return held_since_ms_ + kEscapeDelayMs; }

 private:
  std::string held_;
  int64_t held_since_ms_ = 0;
};

}  // namespace platform::terminal
