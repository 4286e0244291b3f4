/*
 * Fits a 4:3 picture into a grid of character cells and centres it; an empty screen gives the
 * default rectangle.
 */
#include "displays/terminal/terminal_layout.h"

#include <algorithm>

#include "scaling/four_three.h"

namespace platform::terminal {

CellRect FitPicture(int screen_cols, int screen_rows) {
  CellRect r;
  if (screen_cols <= 0 || screen_rows <= 0) return r;
  const FitRect fit = FitFourThree(screen_cols, screen_rows, /*unit_height=*/2);
  r.cols = std::max(fit.w, 1);
  r.rows = std::max(fit.h, 1);
  // An odd spare column goes to the right.
  r.col = (screen_cols - r.cols) / 2;
  r.row = (screen_rows - r.rows) / 2;
  return r;
}

}  // namespace platform::terminal
