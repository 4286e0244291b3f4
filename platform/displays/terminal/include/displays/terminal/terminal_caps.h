// What the terminal on standard output can show, told by its environment.
//
// chafa's terminal database reads TERM and the variables terminals set for
// themselves (COLORTERM, KITTY_WINDOW_ID, TERM_PROGRAM, VTE_VERSION, ...) and
// gives the escape sequences the terminal understands. From those follow the
// colour mode (24-bit, 256, 16 colours or none) and whether real pixels can
// be sent (the kitty graphics protocol or sixels; kitty preferred).
//
// Inside tmux or screen the picture is always drawn in character cells:
// those multiplexers keep their own grid of cells, and images sent through
// them are dropped, garbled, or outlive the run.
#pragma once

#include <chafa.h>

#include <string>

#include "displays/terminal/chafa_handle.h"

namespace platform::terminal {

enum class PixelProtocol { kNone, kKitty, kSixel };

struct TerminalCaps {
  ChafaCanvasMode canvas_mode = CHAFA_CANVAS_MODE_FGBG;  // for character cells
  PixelProtocol pixels = PixelProtocol::kNone;
  ChafaPtr<ChafaTermInfo> info;  // the escape sequences of this terminal
};

// Fills `caps` from the environment `envp` (null-terminated, as environ).
// False, with the reason in `why`, when TERM is unset or names a terminal
// that cannot place text (dumb).
bool DetectTerminalCaps(char** envp, TerminalCaps& caps, std::string& why);

}  // namespace platform::terminal
