#include "host/display_select.h"

#include <cstdlib>
#include <string_view>

#include "host/display_table.h"

namespace platform {

DisplayOpener HostDisplayOpener() {
  return [](const DisplayRequest& request, std::string& why) -> std::unique_ptr<Display> {
    const char* choice_env = std::getenv("VGADEMOS_DISPLAY");
    const std::string_view choice = choice_env ? choice_env : "";
    if (choice == "none") {
      why = "VGADEMOS_DISPLAY=none";
      return nullptr;
    }
    const std::span<const HostDisplay> displays = CompiledDisplays();
    bool any = true;
    for (const HostDisplay& display : displays) any = any && display.name != choice;
    if (displays.empty()) {
      why = "no display back end is built into this program";
      return nullptr;
    }
    // "no window (why) and no terminal (why)": every reason, in the order tried.
    std::string reasons;
    for (const HostDisplay& display : displays) {
      if (!any && display.name != choice) continue;
      std::string display_why;
      if (auto opened = display.open(request, display_why)) return opened;
      if (!reasons.empty()) reasons += " and ";
      reasons += "no " + std::string(display.name) + " (" + display_why + ")";
    }
    why = reasons;
    return nullptr;
  };
}

}  // namespace platform
