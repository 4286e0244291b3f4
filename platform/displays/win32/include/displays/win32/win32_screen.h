// The window on Windows: a plain Win32 window drawn with GDI, the screen
// (machine/screen.h) that every run of a program is shown on.
//
// The picture keeps its 4:3 shape, letterboxed in a resizable window, and
// is scaled sharply on the CPU (scaling/sharp_scale.h) into a DIB
// the size of the window: only what changed is drawn and copied to the
// window. f, F11 and Alt+Enter make it fill its monitor without borders;
// the player's keys are the one key map's; the on-screen display (status
// line and bar, the keys' help) is drawn over a copy of the picture. The
// process is DPI aware (host/process_setup.h), so a window on a
// high-density monitor gets its real pixels. Closing the window, Esc, q,
// Ctrl+C and Ctrl+Q end the run with status 130.
#pragma once

#include <memory>
#include <string>

#include "machine/display.h"
#include "machine/screen.h"

namespace platform {

// Opens the window, shown and black at once. Null, with the reason in
// `why`, when no window can be made (no desktop).
std::unique_ptr<Screen> OpenWin32Screen(const DisplayRequest& request, std::string& why);

// The host table's display for a run without a screen: the window shows
// runs only on its screen, so this always says why not.
std::unique_ptr<Display> OpenWin32Display(const DisplayRequest& request, std::string& why);

}  // namespace platform
