/*
 * Turns VGADEMOS_DISPLAY and the table of compiled displays into a display that is prepared,
 * opened or refused with a reason. The three public functions filter the rows the same way, so the
 * row that gets prepared is the first one an opener tries. The preparer and the opener are
 * closures that read the variable when they are called, not when they are made.
 */
#include "host/display_select.h"

#include <cstdlib>
#include <string_view>

#include "host/display_table.h"

namespace platform {

namespace {

std::string_view Choice() {
  const char* choice = std::getenv("VGADEMOS_DISPLAY");
  // An unset variable becomes an empty choice, because a string_view must not be built from a null
  // pointer.
  return choice ? choice : "";
}

// True when VGADEMOS_DISPLAY names none of the compiled displays: any may
// open.
bool AnyDisplay(std::string_view choice) {
  bool any = true;
  // With rows "window" and "terminal", the choice "terminal" gives false; an empty or unknown one
  // matches no row and leaves true.
  for (const HostDisplay& display : CompiledDisplays()) any = any && display.name != choice;
  return any;
}

}  // namespace

std::function<void()> HostDisplayPreparer() {
  return [] {
    const std::string_view choice = Choice();
    if (choice == "none") return;
    const bool any = AnyDisplay(choice);
    // The first display that would be tried is the one prepared.
    for (const HostDisplay& display : CompiledDisplays()) {
      if (!any && display.name != choice) continue;
      if (display.prepare) display.prepare();
      // Stops at the first eligible row even when it has no prepare, so a later display is not set
      // up in its place.
      return;
    }
  };
}

DisplayOpener HostDisplayOpener() {
  return [](const DisplayRequest& request, std::string& why) -> std::unique_ptr<Display> {
    const std::string_view choice = Choice();
    if (choice == "none") {
      why = "VGADEMOS_DISPLAY=none";
      return nullptr;
    }
    const std::span<const HostDisplay> displays = CompiledDisplays();
    const bool any = AnyDisplay(choice);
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

std::unique_ptr<Screen> OpenHostScreen(const DisplayRequest& request, std::string& why, bool& untried) {
  untried = false;
  const std::string_view choice = Choice();
  if (choice == "none") {
    why = "VGADEMOS_DISPLAY=none";
    return nullptr;
  }
  const std::span<const HostDisplay> displays = CompiledDisplays();
  if (displays.empty()) {
    why = "no display back end is built into this program";
    return nullptr;
  }
  const bool any = AnyDisplay(choice);
  std::string reasons;
  for (const HostDisplay& display : displays) {
    if (!any && display.name != choice) continue;
    if (!display.open_screen) {
      // Reasons gathered so far are dropped and `why` stays untouched: the caller falls back on
      // HostDisplayOpener, which starts again from the first eligible row.
      untried = true;
      return nullptr;
    }
    std::string display_why;
    if (auto opened = display.open_screen(request, display_why)) return opened;
    if (!reasons.empty()) reasons += " and ";
    reasons += "no " + std::string(display.name) + " (" + display_why + ")";
  }
  why = reasons;
  return nullptr;
}

}  // namespace platform
