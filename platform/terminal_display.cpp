/*
 * Opens nothing: every call returns null and sets `why`, ignoring the request.
 */
#include "platform/terminal_display.h"

namespace platform {

std::unique_ptr<Display> OpenTerminalDisplay(const DisplayRequest& /*request*/, std::string& why) {
  why = "the terminal display is not built yet";
  return nullptr;
}

}  // namespace platform
