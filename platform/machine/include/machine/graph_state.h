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
  // The active page as Line draws into it, kept when the library starts or
  // changes page so that a line need not look it up. The machine clears it
  // at every change of mode, which may move the card's memory; Line then
  // looks the page up again.
  uint8_t* line_pixels = nullptr;
  int line_width = 0, line_height = 0;
  std::string_view driver_file = "VGA16.DRV";  // the driver file last looked for
};

}  // namespace platform
