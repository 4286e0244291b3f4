// 6-bit DAC components widened to the 8 bits a display takes, and the
// colour the wave-surface demo draws with.
#include <gtest/gtest.h>

#include <cmath>

#include "machine/palette.h"
#include "machine/vga_card.h"

namespace {

TEST(PaletteWidening, EverySixBitValue) {
  for (int v = 0; v < 64; ++v) {
    const int wide = platform::Widen6To8(uint8_t(v));
    EXPECT_EQ(wide, (v << 2) | (v >> 4)) << v;
    // The bit copy is never more than one step from the exact v * 255 / 63.
    EXPECT_LE(std::abs(wide - v * 255.0 / 63.0), 1.0) << v;
    if (v > 0) {
      EXPECT_GT(wide, platform::Widen6To8(uint8_t(v - 1))) << v;
    }
  }
  EXPECT_EQ(platform::Widen6To8(0), 0);
  EXPECT_EQ(platform::Widen6To8(63), 255);
}

TEST(PaletteWidening, LightGreenOfTheSixteenColourMode) {
  EXPECT_EQ(platform::EgaDefaultColors()[10], (platform::Rgb6{21, 63, 21}));
  platform::VgaCard card;
  ASSERT_TRUE(card.SetMode(platform::kMode640x350x16));
  const platform::Picture picture = card.Visible();
  EXPECT_EQ(picture.colors, 16);
  EXPECT_EQ(picture.palette[10], (platform::Rgb8{85, 255, 85}));
  EXPECT_EQ(picture.palette[0], (platform::Rgb8{0, 0, 0}));
}

}  // namespace
