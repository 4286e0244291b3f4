// The window display: an SDL2 window on the host's desktop.
//
// The picture keeps the 4:3 shape of the monitors of its day (640 x 350 and
// 320 x 200 both filled a 4:3 screen), letterboxed in a resizable window. It
// is scaled sharply: nearest neighbour up to a whole multiple of the picture
// at least as large as the window, then linearly down to the window, so
// lines keep an even thickness without blurring. Presenting never waits for
// the host's vsync; the emulated refresh sets the pace. Closing the window
// ends the run.
#pragma once

#include <memory>
#include <string>

#include "machine/display.h"

namespace platform {

// Null, with SDL's reason in `why`, when no window can be opened (no video
// device, no window system).
std::unique_ptr<Display> OpenSdlWindow(const DisplayRequest& request, std::string& why);

// Connects to the window system ahead of OpenSdlWindow, which then finds
// SDL's video subsystem ready: most of a window's set-up. Does nothing when
// called again; a failure is left for OpenSdlWindow to meet and report.
void PrepareSdlWindow();

}  // namespace platform
