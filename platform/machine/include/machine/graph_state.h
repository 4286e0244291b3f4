// What the graphics library remembers between calls.
//
// Kept by the machine so that a fresh machine starts with a library that has
// not been initialised, as a program start would give it.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

struct GraphState {
  bool vga_driver_registered = false;  // RegisterBGIdriver saw the built-in driver
  bool initialized = false;            // InitGraph succeeded and no RestoreCrtMode since
  int16_t result = 0;                  // what GraphResult gives next
  int pages = 0;                       // pages of the mode in force
  int active_page = 0;                 // where drawing goes
  uint8_t color = 15;                  // drawing colour, 0..15
  std::string_view driver_file = "VGA16.DRV";  // the driver file last looked for
};

}  // namespace platform
