// The window: an SDL2 window on the host's desktop, the screen a person
// watches a program's runs on.
//
// It opens at once, black, titled with the program's name, and stays up
// across the runs of a player (a seek back, a loop). The picture keeps the
// 4:3 shape of the monitors of its day (640 x 350 and 320 x 200 both
// filled a 4:3 screen), letterboxed in a resizable window. It is scaled
// sharply: nearest neighbour up to a whole multiple of the picture at
// least as large as the window, then linearly down to the window, so lines
// keep an even thickness without blurring. Presenting never waits for the
// host's vsync; the emulated refresh sets the pace.
//
// The keys are the one key map's (machine/key_map.h). The on-screen
// display (the status line and a bar of the position, the keys' help) is
// drawn over the picture's lower edge, never into the picture: screenshots
// are of the machine's picture alone. Closing the window ends the run.
#pragma once

#include <memory>
#include <string>

#include "machine/display.h"
#include "machine/screen.h"

namespace platform {

// Null, with SDL's reason in `why`, when no window can be opened (no video
// device, no window system). `request` gives the title and the first
// picture's size, which sizes the window.
std::unique_ptr<Screen> OpenSdlScreen(const DisplayRequest& request, std::string& why);

// A window for a single run, behind a display: it shows the pictures and
// takes no keys.
std::unique_ptr<Display> OpenSdlWindow(const DisplayRequest& request, std::string& why);

// Connects to the window system ahead of opening, which then finds SDL's
// video subsystem ready: most of a window's set-up. Does nothing when
// called again; a failure is left for opening to meet and report.
void PrepareSdlWindow();

}  // namespace platform
