/*
 * Turns Windows key messages into the KeyPress values of the key map. Named keys are recognised
 * from their virtual-key code; other keys come from typed characters, after Utf16Joiner has made
 * whole code points of the UTF-16 units. The joiner carries state from one unit to the next, so
 * units must be fed to it in order of arrival.
 */
#include "displays/win32/win32_keys.h"

#include <windows.h>

namespace platform {

std::optional<KeyPress> KeyFromVirtualKey(uint32_t virtual_key, KeyModifiers modifiers) {
  using Key = KeyPress::Key;
  Key key;
  switch (virtual_key) {
    case VK_LEFT: key = Key::kLeft; break;
    case VK_RIGHT: key = Key::kRight; break;
    case VK_HOME: key = Key::kHome; break;
    case VK_END: key = Key::kEnd; break;
    case VK_BACK: key = Key::kBackspace; break;
    case VK_ESCAPE: key = Key::kEscape; break;
    case VK_PAUSE: key = Key::kPause; break;
    case VK_RETURN: key = Key::kEnter; break;
    case VK_F11: key = Key::kF11; break;
    case VK_F12: key = Key::kF12; break;
    default: return std::nullopt;
  }
  KeyPress press;
  press.key = key;
  press.shift = modifiers.shift;
  press.ctrl = modifiers.ctrl;
  press.alt = modifiers.alt;
  return press;
}

std::optional<KeyPress> KeyFromCharacter(char32_t character, KeyModifiers modifiers) {
  if (character < 0x20 || character == 0x7F) {
    // Ctrl+A .. Ctrl+Z type 1 .. 26; Backspace (8), Tab (9), Enter (13)
    // and Esc (27) type theirs without Ctrl.
    if (!modifiers.ctrl || character < 1 || character > 26) return std::nullopt;
    // Example: Ctrl+Q arrives as 17, and 'a' + 16 is 'q'. Zero and 27 to 31 were turned away above
    // even with Ctrl held.
    character = U'a' + (character - 1);
  }
  KeyPress press;
  press.key = KeyPress::Key::kCharacter;
  press.character = character;
  press.shift = modifiers.shift;
  press.ctrl = modifiers.ctrl;
  press.alt = modifiers.alt;
  return press;
}

std::optional<char32_t> Utf16Joiner::Add(char16_t unit) {
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    // A second high surrogate in a row replaces the first, which is dropped.
    high_ = unit;
    return std::nullopt;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    const char16_t high = high_;
    high_ = 0;
    if (!high) return std::nullopt;  // a low surrogate alone is no character
    // Example: D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return char32_t(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
  }
  high_ = 0;
  return char32_t(unit);
}

}  // namespace platform
