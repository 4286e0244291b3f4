/*
 * Supplies the function that start-up calls to open a display. It tries the window and then the
 * terminal, as far as the environment variable lets it, and hands back the first that opens. When
 * neither does, it returns null and leaves the reason in `why`.
 */
#include "platform/display_select.h"

#include <cstdlib>
#include <string_view>

#include "platform/sdl_window.h"
#include "platform/terminal_display.h"

namespace platform {

DisplayOpener HostDisplayOpener() {
  return [](const DisplayRequest& request, std::string& why) -> std::unique_ptr<Display> {
    const char* choice_env = std::getenv("VGADEMOS_DISPLAY");
    const std::string_view choice = choice_env ? choice_env : "";
    // An unset variable becomes "" above, so it counts as any, just as "Window" would: the match
    // is case-sensitive.
    const bool any = choice != "window" && choice != "terminal" && choice != "none";
    if (choice == "none") {
      why = "VGADEMOS_DISPLAY=none";
      return nullptr;
    }
    std::string window_why, terminal_why;
    if (any || choice == "window") {
      if (auto window = OpenSdlWindow(request, window_why)) return window;
    }
    if (any || choice == "terminal") {
      if (auto terminal = OpenTerminalDisplay(request, terminal_why)) return terminal;
    }
    if (any) {
      why = "no window (" + window_why + ") and no terminal (" + terminal_why + ")";
    } else {
      why = choice == "window" ? "no window (" + window_why + ")" : "no terminal (" + terminal_why + ")";
    }
    return nullptr;
  };
}

}  // namespace platform
