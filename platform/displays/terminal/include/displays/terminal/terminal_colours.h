// Colours for terminals of 16 or 8 colours.
//
// Such a terminal has the 16 standard colours (8 in a terminal of 8, whose
// bright ones are its bold text), in its own order: black, red, green,
// yellow, blue, magenta, cyan, white, then the bright ones. The display's 16
// colours are those same colours in the card's order (blue first), so each
// maps to its own: light green stays light green, in every terminal. Any
// other colour goes to the nearest of the 16 by how different people see
// colours to be (the distance in CIELAB), not by their RGB numbers.
#pragma once

#include <cstdint>

namespace platform::terminal {

// The terminal's colour number, 0 to 15, for `rgb` (0xRRGGBB).
int StandardColourCode(uint32_t rgb);

// The colour of terminal colour number `code` (0 to 15), as the display
// shows it.
uint32_t StandardColourRgb(int code);

// The squared distance of two 0xRRGGBB colours in RGB: how far a cell's
// colour is from the pixels it stands for.
inline int Distance2(uint32_t a, uint32_t b) {
  const int dr = int(a >> 16 & 255) - int(b >> 16 & 255);
  const int dg = int(a >> 8 & 255) - int(b >> 8 & 255);
  const int db = int(a & 255) - int(b & 255);
  return dr * dr + dg * dg + db * db;
}

}  // namespace platform::terminal
