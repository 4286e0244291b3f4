/*
 * Maps RGB colours to the 16 standard terminal codes and back. An exact table entry gives its own
 * code; other colours are compared in CIELAB, where distance follows perceived difference better
 * than in RGB. A colour's position in the table is its code, so the order must not change.
 */
#include "displays/terminal/terminal_colours.h"

#include <array>
#include <cmath>

namespace platform::terminal {
namespace {

// The display's 16 colours in the terminal's order.
constexpr std::array<uint32_t, 16> kStandard = {
    0x000000, 0xaa0000, 0x00aa00, 0xaa5500, 0x0000aa, 0xaa00aa, 0x00aaaa, 0xaaaaaa,
    0x555555, 0xff5555, 0x55ff55, 0xffff55, 0x5555ff, 0xff55ff, 0x55ffff, 0xffffff,
};

struct Lab {
  double l, a, b;
};

double Linear(uint32_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double LabF(double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; }

// sRGB to CIELAB, white point D65.
Lab ToLab(uint32_t rgb) {
  const double r = Linear(rgb >> 16 & 255), g = Linear(rgb >> 8 & 255), b = Linear(rgb & 255);
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const double fx = LabF(x), fy = LabF(y), fz = LabF(z);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double Distance2(const Lab& p, const Lab& q) {
  return (p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b);
}

}  // namespace

int StandardColourCode(uint32_t rgb) {
  // A value left in the top byte would defeat the exact match.
  rgb &= 0xffffff;
  for (int code = 0; code < 16; ++code)
    if (kStandard[size_t(code)] == rgb) return code;
  // Converted once, on the first colour without an exact match.
  static const std::array<Lab, 16> standard_lab = [] {
    std::array<Lab, 16> lab{};
    for (size_t i = 0; i < 16; ++i) lab[i] = ToLab(kStandard[i]);
    return lab;
  }();
  const Lab lab = ToLab(rgb);
  int best = 0;
  // The strict comparison lets the lowest code win a tie.
  for (int code = 1; code < 16; ++code)
    if (Distance2(lab, standard_lab[size_t(code)]) < Distance2(lab, standard_lab[size_t(best)])) best = code;
  return best;
}

// Only the low four bits count, so 16 wraps to entry 0.
uint32_t StandardColourRgb(int code) { return kStandard[size_t(code & 15)]; }

}  // namespace platform::terminal
