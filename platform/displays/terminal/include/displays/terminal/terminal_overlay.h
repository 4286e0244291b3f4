// What the terminal shows over or beside the machine's picture, as text:
// the on-screen display's row (the player's status line and a bar of cells
// for the position in the run) and the box of the keys' help. The picture
// itself never holds any of it, so screenshots and recordings stay the
// machine's picture only.
#pragma once

#include <string>
#include <vector>

#include "displays/terminal/terminal_layout.h"
#include "machine/player.h"

namespace platform::terminal {

// The status row, `cols` cells wide exactly: the status line, then a bar
// across the rest filled as far as the position is into the run (left out
// when fewer than 8 cells are left for it). Block symbols where `unicode`,
// ASCII otherwise.
std::string StatusRow(const PlayerStatus& status, bool unicode, int cols);

// The help box, one string per row, every row as wide: the keys and what
// they do, in a frame.
std::vector<std::string> HelpBox(bool unicode);

// Where the help box goes on a `cols` x `rows` screen whose last row is the
// status row: centred above it, cut to what fits.
CellRect HelpBoxRect(int box_cols, int box_rows, int cols, int rows);

// Cells (code points) in UTF-8 `text`, each symbol here one cell wide.
int CellWidth(const std::string& text);

// `text` cut to its first `cols` cells.
std::string FirstCells(const std::string& text, int cols);

}  // namespace platform::terminal
