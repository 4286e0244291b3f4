// What the terminal on standard output can show, told by its environment.
//
// chafa's terminal database reads TERM and the variables terminals set for
// themselves (COLORTERM, KITTY_WINDOW_ID, TERM_PROGRAM, VTE_VERSION, ...) and
// gives the escape sequences the terminal understands. From those follow the
// colour mode (24-bit, 256, 16 colours or none) and whether real pixels can
// be sent (the kitty graphics protocol or sixels; kitty preferred).
//
// chafa's database guesses generously, so its guess is held to what the
// terminal's terminfo description allows (the colours, moving the cursor):
// 24-bit colour only where COLORTERM says "truecolor" or "24bit" (terminfo
// gives the 24-bit terminals 256 colours), and a TERM that terminfo does not
// know at most the 8 colours. Block and line symbols only where the
// locale's character set is UTF-8, ASCII elsewhere. Real pixels are sent
// only where the terminal answers a query for them (QueryPixelProtocol): a
// TERM that claims them in a terminal that has none would show nothing.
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

class Tty;

struct TerminalCaps {
  ChafaCanvasMode canvas_mode = CHAFA_CANVAS_MODE_FGBG;  // for character cells
  bool ascii_only = false;  // symbols from ASCII alone (the locale is not UTF-8)
  PixelProtocol pixels = PixelProtocol::kNone;  // claimed: confirm with QueryPixelProtocol
  ChafaPtr<ChafaTermInfo> info;  // the escape sequences of this terminal
};

// Fills `caps` from the environment `envp` (null-terminated, as environ).
// False, with the reason in `why`, when TERM is unset or names a terminal
// that cannot place text (dumb).
bool DetectTerminalCaps(char** envp, TerminalCaps& caps, std::string& why);

// Asks the terminal (taken, see Tty::Enter) which of the pixel protocols
// `claimed` it really speaks: kitty when it acknowledges a kitty query,
// sixels when its device attributes list them, none when it does not
// answer within a second.
PixelProtocol QueryPixelProtocol(Tty& tty, PixelProtocol claimed);

}  // namespace platform::terminal
