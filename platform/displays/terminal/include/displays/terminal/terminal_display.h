// The terminal display: the picture drawn in the terminal the program was
// started from, when no window can open.
//
// It opens when standard output is a terminal of this job, TERM is set and
// not "dumb", and the terminal is at least 40 x 12 cells. The picture keeps
// its 4:3 shape, centred, follows the terminal's size, and is redrawn at
// most every other retrace (35 times a second), sending only what changed;
// pixels (kitty graphics or sixels) where the terminal takes them outside
// tmux and screen, coloured character cells otherwise. See terminal/tty.h
// for how the terminal is taken and given back.
//
// Drawing happens on a thread of the display's own: Present only copies the
// picture and returns, so neither the drawing nor a slow terminal holds up
// the program's pacing. When the terminal has not yet taken the last update,
// newer pictures replace the waiting one and the skipped ones are never sent.
#pragma once

#include <memory>
#include <string>

#include "machine/display.h"

namespace platform {

// Null, with the reason in `why`, when standard output is not a terminal
// that can show a picture.
std::unique_ptr<Display> OpenTerminalDisplay(const DisplayRequest& request, std::string& why);

}  // namespace platform
