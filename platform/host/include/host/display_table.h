// The display back ends compiled into this build, in the order a program
// tries them.
//
// Each back end is optional (a CMake option each), so the table holds a row
// only for those built: a build without SDL has no window row, a build with
// neither SDL nor chafa has none at all, and every program then fails its
// graphics start-up as on a machine without graphics hardware.
#pragma once

#include <span>
#include <string_view>

#include "machine/display.h"
#include "machine/screen.h"

namespace platform {

struct HostDisplay {
  std::string_view name;  // what VGADEMOS_DISPLAY calls it
  std::unique_ptr<Display> (*open)(const DisplayRequest& request, std::string& why);
  void (*prepare)() = nullptr;  // optional: the set-up open can do in advance
  // The screen a person watches runs on, with the player's keys; a row
  // without one shows one run on displays from `open`.
  ScreenOpener open_screen = nullptr;
};

std::span<const HostDisplay> CompiledDisplays();

}  // namespace platform
