// Colour tables of the VGA card.
//
// The DAC holds 256 entries of three 6-bit components. A display with 8-bit
// components gets (v << 2) | (v >> 4), which maps 0 to 0 and 63 to 255 and
// spreads the steps evenly. The 16-colour modes start with the EGA colours in
// entries 0 to 15; mode 13h starts with those, 16 greys and a colour wheel.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

struct Rgb6 {
  uint8_t r, g, b;  // 0..63 each
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

struct Rgb8 {
  uint8_t r, g, b;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

using Dac = std::array<Rgb6, 256>;
using Palette = std::array<Rgb8, 256>;

constexpr uint8_t Widen6To8(uint8_t v) {
  v &= 63;
  return uint8_t((v << 2) | (v >> 4));
}

constexpr Rgb8 Widen(Rgb6 c) { return {Widen6To8(c.r), Widen6To8(c.g), Widen6To8(c.b)}; }

// The 16 colours of the EGA default palette, as 6-bit DAC values.
const std::array<Rgb6, 16>& EgaDefaultColors();

// The DAC contents that setting mode 13h loads.
Dac Mode13hDefaultDac();

// The DAC contents of the 16-colour modes: EGA colours, the rest black.
Dac SixteenColorDac();

Palette WidenAll(const Dac& dac);

}  // namespace platform
