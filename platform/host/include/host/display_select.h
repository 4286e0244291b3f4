// Choosing where a program's picture goes on this host.
//
// At graphics start-up the first back end of host/display_table.h that opens
// wins: a window where a video device opens, then a terminal where there is
// one; otherwise start-up fails as it did on a machine without graphics
// hardware.
//
// VGADEMOS_DISPLAY narrows the choice: the name of a back end in the table
// ("window", "terminal") or "none" (which makes start-up fail, to show a
// program's failure path on purpose). Any other value is ignored.
#pragma once

#include <functional>

#include "machine/display.h"
#include "machine/screen.h"

namespace platform {

DisplayOpener HostDisplayOpener();

// Opens the screen of the first display in the table that opens one, for a
// program whose first picture is `request`'s. Null when none did, with every
// reason in `why`; `untried` is then set when a display that has no screen
// of its own was reached (HostDisplayOpener may still open it).
std::unique_ptr<Screen> OpenHostScreen(const DisplayRequest& request, std::string& why, bool& untried);

// What the first of those displays can set up before it is opened (for
// MachineConfig::prepare_display).
std::function<void()> HostDisplayPreparer();

}  // namespace platform
