// SDL's keyboard events in the one key map's words (machine/key_map.h).
//
// Characters come from the text SDL says a key typed, on the person's own
// layout and with shift as pressed, so `<`, `>` and `?` work wherever they
// are on the keyboard; the keys that type nothing (arrows, Home, F12, ...)
// and characters with Ctrl or Alt held come from key presses. A key press
// that will also arrive as text gives nothing, so no key acts twice.
#pragma once

#include <SDL.h>

#include <optional>

#include "machine/key_map.h"

namespace platform {

std::optional<KeyPress> KeyPressOfKeyDown(const SDL_Keysym& key);

// `utf8` is an SDL_TEXTINPUT's text, `mod` the modifiers held then.
std::optional<KeyPress> KeyPressOfText(const char* utf8, Uint16 mod);

}  // namespace platform
