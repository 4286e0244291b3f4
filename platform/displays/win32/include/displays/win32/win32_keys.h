// The window's keys in the one key map's words (machine/key_map.h).
//
// Windows reports a key twice: WM_KEYDOWN (or WM_SYSKEYDOWN, with Alt) names
// the key, and WM_CHAR, made from it by TranslateMessage, carries the
// character it types in the person's keyboard layout. The named keys of
// the map (arrows, Home, End, Backspace, Esc, Pause, Enter, F11, F12) are
// taken from the first, every other key from the second, so "?" and "["
// are found wherever a layout puts them, and nothing is taken twice.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/key_map.h"

namespace platform {

struct KeyModifiers {
  bool shift = false, ctrl = false, alt = false;
};

// The key of a WM_KEYDOWN or WM_SYSKEYDOWN with virtual-key code
// `virtual_key`; nothing for the keys that come as characters.
std::optional<KeyPress> KeyFromVirtualKey(uint32_t virtual_key, KeyModifiers modifiers);

// The key of a WM_CHAR carrying `character` (a whole code point). A control
// character typed with Ctrl is its letter with Ctrl (Ctrl+C arrives as 3);
// the control characters of the named keys (Backspace, Tab, Enter, Esc)
// give nothing, those keys having come by KeyFromVirtualKey.
std::optional<KeyPress> KeyFromCharacter(char32_t character, KeyModifiers modifiers);

// Joins the UTF-16 units of successive WM_CHAR messages into code points:
// a high surrogate is held until its low one arrives.
class Utf16Joiner {
 public:
  // The code point completed by `unit`, or nothing yet.
  std::optional<char32_t> Add(char16_t unit);

 private:
  char16_t high_ = 0;
};

}  // namespace platform
