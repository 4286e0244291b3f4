#include "bobtrail/display_mode.h"

#include <cstdint>

#include "services/bios_video.h"

namespace bobtrail {

void SetGraphicsMode() { bios::SetVideoMode(bios::kGraphicsMode320x200x256); }

void SetTextMode() { bios::SetVideoMode(bios::kTextMode); }

// Blue rises first; once it is full, red and green rise together to white.
// On the way down red and green fall first, and blue follows once they are
// gone. The counters are signed bytes and every test is a signed comparison;
// green only ever copies red, so each entry has equal red and green.
void LoadPaletteRamp() {
  int8_t red = 0;
  int8_t green = 0;
  int8_t blue = 0;
  for (uint16_t i = 1; i <= 255; ++i) {
    if (i < 128) {
      if (blue < 63 && red < 63) blue = int8_t(blue + 1);
      if (blue > 62 && red < 63) {
        red = int8_t(red + 1);
        green = red;
      }
    } else {
      if (red > 0) {
        red = int8_t(red - 1);
        green = red;
      }
      if (red < 1 && blue > 0) blue = int8_t(blue - 1);
    }
    bios::SetColorRegister(i, uint8_t(red), uint8_t(green), uint8_t(blue));
  }
}

}  // namespace bobtrail
