/*
 * Checks the colours LoadPaletteRamp leaves in the card's DAC against a separately written
 * formula, and the log of calls made on the way. SetGraphicsMode runs first in both tests, because
 * entry 0 is compared with what the mode switch left there and the log is expected to open with
 * that switch.
 */
#include "bobtrail/display_mode.h"

#include <gtest/gtest.h>

#include "machine/palette.h"
#include "tests/bobtrail/bobtrail_machine.h"

namespace bobtrail {
namespace {

using bobtrail_test::ScopedMachine;

// The ramp as a table of ranges: red (= green) and blue for entry i.
platform::Rgb6 RampEntry(int i) {
  auto c = [](int v) { return uint8_t(v); };
  // The second half mirrors the first: entry 63 is (1, 1, 63), 128 is (62, 62, 63), 190 is (0, 0,
  // 62) and 252 is black again.
  if (i <= 62) return {0, 0, c(i)};
  if (i <= 125) return {c(i - 62), c(i - 62), 63};
  if (i <= 127) return {63, 63, 63};
  if (i <= 189) return {c(190 - i), c(190 - i), 63};
  if (i <= 252) return {0, 0, c(252 - i)};
  return {0, 0, 0};
}

TEST(PaletteRamp, EveryEntryFollowsTheRampAndEntryZeroKeepsTheModeDefault) {
  ScopedMachine m;
  SetGraphicsMode();
  const platform::Rgb6 entry0 = m.machine.machine().card().dac()[0];
  LoadPaletteRamp();
  const platform::Dac& dac = m.machine.machine().card().dac();
  EXPECT_EQ(dac[0], entry0);
  EXPECT_EQ(dac[0], (platform::Rgb6{0, 0, 0}));
  for (int i = 1; i <= 255; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dac[size_t(i)], RampEntry(i));
    EXPECT_EQ(dac[size_t(i)].r, dac[size_t(i)].g);
    EXPECT_LE(std::max({dac[size_t(i)].r, dac[size_t(i)].g, dac[size_t(i)].b}), 63);
  }
}

TEST(PaletteRamp, SetsEachEntryOnceInAscendingOrderThroughTheBios) {
  ScopedMachine m;
  SetGraphicsMode();
  LoadPaletteRamp();
  SetTextMode();
  const auto& lines = m.machine.calls.lines;
  ASSERT_EQ(lines.size(), 257u);
  EXPECT_EQ(lines.front(), "SetVideoMode 19");
  // A prefix test; the space after the number keeps entry 1 from matching a line for entry 10.
  for (int i = 1; i <= 255; ++i) EXPECT_EQ(lines[size_t(i)].rfind("SetColorRegister " + std::to_string(i) + " ", 0), 0u);
  EXPECT_EQ(lines.back(), "SetVideoMode 3");
}

}  // namespace
}  // namespace bobtrail
