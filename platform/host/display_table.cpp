#include "host/display_table.h"

#include <vector>

// Each back end's target defines VGADEMOS_DISPLAY_<NAME> for the targets
// that link it, so a row is here exactly when its back end is built.
#ifdef VGADEMOS_DISPLAY_WINDOW
#include "displays/window/sdl_window.h"
#endif
#ifdef VGADEMOS_DISPLAY_TERMINAL
#include "displays/terminal/terminal_display.h"
#endif
#ifdef VGADEMOS_DISPLAY_WIN32
#include "displays/win32/win32_screen.h"
#endif

namespace platform {

std::span<const HostDisplay> CompiledDisplays() {
  static const std::vector<HostDisplay> table = {
#ifdef VGADEMOS_DISPLAY_WINDOW
      {"window", OpenSdlWindow, PrepareSdlWindow, OpenSdlScreen},
#endif
#ifdef VGADEMOS_DISPLAY_TERMINAL
      {"terminal", OpenTerminalDisplay, nullptr, OpenTerminalScreen},
#endif
#ifdef VGADEMOS_DISPLAY_WIN32
      // Windows' own window: VGADEMOS_DISPLAY=window picks it, as on Linux.
      {"window", OpenWin32Display, nullptr, OpenWin32Screen},
#endif
  };
  return table;
}

}  // namespace platform
