// The terminal as the screen a person watches runs on, when no window can
// open: the picture drawn in the terminal the program was started from.
//
// It opens when standard output is a terminal of this job, TERM is set and
// not "dumb", and the terminal is at least 40 x 12 cells. The terminal is
// taken once, for all the runs of a program (restarts after a seek back or
// a loop never give it back in between), and given back exactly as it was
// at the end (see terminal/tty.h for every way out). The picture keeps its
// 4:3 shape, centred above the last row, follows the terminal's size, and is
// redrawn at most 35 times a second, sending only what changed; pixels
// (kitty graphics or sixels) where the terminal takes them outside tmux and
// screen, coloured character cells otherwise. The last row holds the
// on-screen display (terminal_overlay.h) for 1.5 s after each key and while
// paused; ? or h shows the keys over the picture.
//
// Drawing happens on a thread of the screen's own: presenting only copies
// the picture and returns, so neither the drawing nor a slow terminal holds
// up the program's pacing. When the terminal has not yet taken the last
// update, newer pictures replace the waiting one and the skipped ones are
// never sent; the newest is always drawn.
#pragma once

#include <memory>
#include <string>

#include "machine/display.h"
#include "machine/screen.h"

namespace platform {

// Null, with the reason in `why`, when standard output is not a terminal
// that can show a picture.
std::unique_ptr<Screen> OpenTerminalScreen(const DisplayRequest& request, std::string& why);

// One run's display on a screen of its own, for a host that shows a run
// without a screen: it shows the pictures, and q or Esc end the run.
std::unique_ptr<Display> OpenTerminalDisplay(const DisplayRequest& request, std::string& why);

}  // namespace platform
