#include "sdl_keys.h"

namespace platform {
namespace {

// The first character of UTF-8 text; 0 when there is none or it is broken.
char32_t FirstCharacter(const char* utf8) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  if (s[0] < 0x80) return s[0];
  int more = s[0] >= 0xF0 ? 3 : s[0] >= 0xE0 ? 2 : s[0] >= 0xC0 ? 1 : -1;
  if (more < 0) return 0;
  char32_t c = s[0] & (0x3F >> more);
  for (int i = 1; i <= more; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (s[i] & 0x3F);
  }
  return c;
}

}  // namespace

std::optional<KeyPress> KeyPressOfKeyDown(const SDL_Keysym& key) {
  using Key = KeyPress::Key;
  KeyPress press;
  press.shift = (key.mod & KMOD_SHIFT) != 0;
  press.ctrl = (key.mod & KMOD_CTRL) != 0;
  press.alt = (key.mod & KMOD_ALT) != 0;
  switch (key.sym) {
    case SDLK_LEFT: press.key = Key::kLeft; return press;
    case SDLK_RIGHT: press.key = Key::kRight; return press;
    case SDLK_HOME: press.key = Key::kHome; return press;
    case SDLK_END: press.key = Key::kEnd; return press;
    case SDLK_BACKSPACE: press.key = Key::kBackspace; return press;
    case SDLK_ESCAPE: press.key = Key::kEscape; return press;
    case SDLK_PAUSE: press.key = Key::kPause; return press;
    case SDLK_RETURN: case SDLK_KP_ENTER: press.key = Key::kEnter; return press;
    case SDLK_F11: press.key = Key::kF11; return press;
    case SDLK_F12: press.key = Key::kF12; return press;
    default: break;
  }
  // A printable key typed with Ctrl or Alt types no text: its character is
  // the key's own, unshifted, on the person's layout.
  if (key.sym >= 0x20 && key.sym < 0x7F && (press.ctrl || press.alt)) {
    press.key = Key::kCharacter;
    press.character = char32_t(key.sym);
    return press;
  }
  return std::nullopt;  // text follows, or it is not a key of ours
}

std::optional<KeyPress> KeyPressOfText(const char* utf8, Uint16 mod) {
  // With Ctrl or Alt held the key press has spoken for it.
  if ((mod & (KMOD_CTRL | KMOD_ALT)) != 0) return std::nullopt;
  const char32_t c = FirstCharacter(utf8);
  if (c < 0x20 || c == 0x7F) return std::nullopt;
  KeyPress press;
  press.key = KeyPress::Key::kCharacter;
  press.character = c;
  press.shift = (mod & KMOD_SHIFT) != 0;
  return press;
}

}  // namespace platform
