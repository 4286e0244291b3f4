#include "machine/palette.h"

namespace platform {

const std::array<Rgb6, 16>& EgaDefaultColors() {
  // Each EGA colour is two bits per gun: 0, 21, 42 or 63 in DAC units.
  // clang-format off
  //                                         r   g   b
  static const std::array<Rgb6, 16> kColors{{
      { 0,  0,  0},  //  0 black
      { 0,  0, 42},  //  1 blue
      { 0, 42,  0},  //  2 green
      { 0, 42, 42},  //  3 cyan
      {42,  0,  0},  //  4 red
      {42,  0, 42},  //  5 magenta
      {42, 21,  0},  //  6 brown
      {42, 42, 42},  //  7 light grey
      {21, 21, 21},  //  8 dark grey
      {21, 21, 63},  //  9 light blue
      {21, 63, 21},  // 10 light green
      {21, 63, 63},  // 11 light cyan
      {63, 21, 21},  // 12 light red
      {63, 21, 63},  // 13 light magenta
      {63, 63, 21},  // 14 yellow
      {63, 63, 63},  // 15 white
  }};
  // clang-format on
  return kColors;
}

Dac SixteenColorDac() {
  Dac dac{};
  for (int i = 0; i < 16; ++i) dac[i] = EgaDefaultColors()[i];
  return dac;
}

Dac Mode13hDefaultDac() {
  Dac dac{};
  for (int i = 0; i < 16; ++i) dac[i] = EgaDefaultColors()[i];
  // 16 greys from black to white.
  for (int i = 0; i < 16; ++i) dac[16 + i] = {uint8_t(i * 63 / 15), uint8_t(i * 63 / 15), uint8_t(i * 63 / 15)};
  // Nine blocks of 24 hues: three brightnesses times three saturations. Each
  // block walks the colour wheel blue, magenta, red, yellow, green, cyan, back
  // to blue, with a full component `hi` and a low one `lo`.
  int index = 32;
  for (int brightness = 0; brightness < 3; ++brightness) {
    const int hi = 63 - brightness * 21 - (brightness == 2 ? 7 : 0);
    for (int saturation = 0; saturation < 3; ++saturation) {
      const int lo = hi * saturation * 2 / 9 + (saturation == 0 ? 0 : hi / 9);
      for (int hue = 0; hue < 24; ++hue) {
        const int segment = hue / 4;  // six segments of four steps
        const int t = hue % 4;        // position within the segment
        const int rise = lo + (hi - lo) * t / 4;
        const int fall = hi - (hi - lo) * t / 4;
        int r = lo, g = lo, b = lo;
        switch (segment) {
          case 0: b = hi; r = rise; break;  // blue -> magenta
          case 1: r = hi; b = fall; break;  // magenta -> red
          case 2: r = hi; g = rise; break;  // red -> yellow
          case 3: g = hi; r = fall; break;  // yellow -> green
          case 4: g = hi; b = rise; break;  // green -> cyan
          default: b = hi; g = fall; break; // cyan -> blue
        }
        dac[index++] = {uint8_t(r), uint8_t(g), uint8_t(b)};
      }
    }
  }
  // Entries 248 to 255 stay black.
  return dac;
}

Palette WidenAll(const Dac& dac) {
  Palette out{};
  for (int i = 0; i < 256; ++i) out[i] = Widen(dac[i]);
  return out;
}

}  // namespace platform
