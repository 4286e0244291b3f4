// Choosing where a program's picture goes on this host.
//
// At graphics start-up the first back end that opens wins: a window where a
// video device opens, then a terminal where there is one; otherwise start-up
// fails as it did on a machine without graphics hardware.
//
// VGADEMOS_DISPLAY narrows the choice: "window", "terminal" or "none" (the
// last makes start-up fail, which shows a program's failure path on purpose).
// Any other value is ignored.
#pragma once

#include "platform/display.h"

namespace platform {

DisplayOpener HostDisplayOpener();

}  // namespace platform
