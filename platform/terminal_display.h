// The terminal display: the picture drawn in the terminal the program was
// started from, when no window can open.
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"

namespace platform {

// Null, with the reason in `why`, when standard output is not a terminal
// that can show a picture.
std::unique_ptr<Display> OpenTerminalDisplay(const DisplayRequest& request, std::string& why);

}  // namespace platform
