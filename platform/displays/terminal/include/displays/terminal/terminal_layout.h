// Where the picture goes on a terminal's grid of cells.
//
// The picture keeps the 4:3 shape of the monitors of its day whatever its
// pixel grid. A terminal cell is about twice as tall as it is wide, so a 4:3
// picture is 8 cells wide for every 3 cells of height, centred on the screen
// with bars left and right or above and below.
#pragma once

#include <cstdint>

namespace platform::terminal {

struct CellRect {
  int col = 0;  // left edge, 0-based
  int row = 0;  // top edge, 0-based
  int cols = 0;
  int rows = 0;
  friend bool operator==(const CellRect&, const CellRect&) = default;
};

// The largest 4:3 area (in cells twice as tall as wide) that fits a
// `screen_cols` x `screen_rows` terminal, centred. At least one cell each
// way for any screen of at least one cell.
CellRect FitPicture(int screen_cols, int screen_rows);

// The smallest terminal that still shows a recognisable picture.
inline constexpr int kMinScreenCols = 40;
inline constexpr int kMinScreenRows = 12;

}  // namespace platform::terminal
