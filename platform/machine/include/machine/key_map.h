// The one key map of every display that takes keys: the window, the
// terminal, the page. After the conventions of common video players.
//
//   Space, k, p, Pause        pause / resume
//   , and .                   one picture back / forward (pausing)
//   Left / Right              5 s back / forward
//   j / l                     10 s back / forward
//   Shift+Left / Shift+Right  1 s back / forward
//   Home / End                the start / the last picture
//   [ or <  /  ] or >         slower / faster (1/8 x to 8 x)
//   Backspace                 normal speed
//   r                         loop on / off
//   0 - 9                     0 % to 90 % of the run
//   f, F11, Alt+Enter         fullscreen
//   F12, s                    screenshot
//   ? or h                    the keys
//   Esc, q, Ctrl+C, Ctrl+Q    end the run (status 130)
#pragma once

#include <span>
#include <string_view>

#include "machine/player.h"

namespace platform {

// A key as a back end saw it, in its own words translated to these.
struct KeyPress {
  enum class Key { kCharacter, kLeft, kRight, kHome, kEnd, kBackspace, kEscape, kPause, kEnter, kF11, kF12, kOther };
  Key key = Key::kOther;
  char32_t character = 0;  // kCharacter: what the key types (' ' for Space), as typed with shift
  bool shift = false, ctrl = false, alt = false;
};

struct KeyAction {
  enum class Kind {
    kNone,        // not one of ours: ignored
    kPlayer,      // `command`, for the machine
    kFullscreen,  // the screen's own
    kScreenshot,  // the screen's own: saves the picture it shows
    kHelp,        // the screen's own: shows or hides the keys
  };
  Kind kind = Kind::kNone;
  PlayerCommand command{};
};

KeyAction ActionForKey(const KeyPress& key);

// The keys for the help: one row per action, keys then what they do.
struct KeyHelpRow {
  std::string_view keys;
  std::string_view does;
};
std::span<const KeyHelpRow> KeyHelp();

}  // namespace platform
