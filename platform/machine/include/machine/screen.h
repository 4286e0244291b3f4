// A place where a person watches runs, which outlives them: the window, the
// terminal taken for the picture, the page's canvas.
//
// Each graphics mode of a run gets a Display from its screen; a restart (a
// seek backwards, a loop) makes a new run on the same screen. So the window
// never closes between runs, the terminal is never given back and taken
// again, and nothing flashes black: the screen keeps what it shows until
// the next picture, or until the machine says the moment shown has none.
//
// The screen also takes the person's keys: it maps them with the one key
// map (machine/key_map.h), does itself what concerns only it (fullscreen,
// screenshots of the picture it shows, the keys' help), and hands the rest
// to the machine as player commands. It draws the on-screen display from
// the status the machine gives it, never into the machine's picture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "machine/display.h"
#include "machine/player.h"

namespace platform {

class Screen {
 public:
  virtual ~Screen() = default;

  // A display for one graphics mode of a run, presenting on this screen.
  // Null, with the reason in `why`, when it cannot show that mode.
  virtual std::unique_ptr<Display> OpenDisplay(const DisplayRequest& request, std::string& why) = 0;

  // The moment now shown has no picture (the program is in text mode
  // there, as in wavemesh's opening pause): black, 4:3.
  virtual void ShowBlack() = 0;

  // Handles the back end's events and appends the commands the person gave
  // since the last call. Called at least once per refresh while a run
  // plays (in text mode too), and not at all while it runs free to a moment.
  // A closed window is a kStop.
  virtual void Poll(std::vector<PlayerCommand>& commands) = 0;

  // Sleeps until input arrives, a signal is pending or `timeout_ms` has
  // passed: a paused run waits here, using no CPU.
  virtual void WaitForInput(int timeout_ms) = 0;

  // The player's state, for the on-screen display: given at every poll,
  // and drawn whenever the back end sees fit (for about 1.5 s after each
  // command, and while paused).
  virtual void ShowStatus(const PlayerStatus& status) = 0;
};

// Opens the screen a host shows runs on. `request` has the program's name
// and its first picture's size (for the window's first size). Null, with
// the reason in `why`, when there is none.
using ScreenOpener = std::unique_ptr<Screen> (*)(const DisplayRequest& request, std::string& why);

}  // namespace platform
