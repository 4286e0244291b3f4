#include "displays/terminal/terminal_layout.h"

#include <algorithm>

namespace platform::terminal {

CellRect FitPicture(int screen_cols, int screen_rows) {
  CellRect r;
  if (screen_cols <= 0 || screen_rows <= 0) return r;
  // Width : height in cells is 4 : 3 * 2 = 8 : 3. Rounded to the nearest
  // cell, so that 133 x 50 and not 132 x 50 fills a 160 x 50 screen.
  if (int64_t{screen_cols} * 3 >= int64_t{screen_rows} * 8) {
    r.rows = screen_rows;
    r.cols = std::min(screen_cols, (screen_rows * 8 + 1) / 3);
  } else {
    r.cols = screen_cols;
    r.rows = std::min(screen_rows, (screen_cols * 3 + 4) / 8);
  }
  r.cols = std::max(r.cols, 1);
  r.rows = std::max(r.rows, 1);
  r.col = (screen_cols - r.cols) / 2;
  r.row = (screen_rows - r.rows) / 2;
  return r;
}

}  // namespace platform::terminal
