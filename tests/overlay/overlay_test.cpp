// The on-screen display's drawing: the font covers printable ASCII with a
// glyph of its own each, drawing stays inside the canvas, what lay under
// the display comes back exactly, colours land in any channel order, and
// the bar's played part stays within the bar.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "displays/overlay/bitmap_font.h"
#include "displays/overlay/overlay_canvas.h"
#include "displays/overlay/player_overlay.h"

namespace platform {
namespace {

TEST(BitmapFontTest, EveryPrintableCharacterHasAGlyphOfItsOwn) {
  std::set<GlyphRows> seen;
  for (char c = ' '; c <= '~'; ++c) {
    SCOPED_TRACE(::testing::Message() << "'" << c << "'");
    ASSERT_TRUE(HasGlyph(c)) << "no glyph, or a row that is not five pixels of '#' and '.'";
    const GlyphRows& rows = GlyphOf(c);
    bool lit = false;
    for (const uint8_t row : rows) lit = lit || row != 0;
    EXPECT_EQ(lit, c != ' ') << "a blank glyph, or a space that is not blank";
    EXPECT_TRUE(seen.insert(rows).second) << "the same glyph as another character";
  }
  EXPECT_FALSE(HasGlyph('\t'));
  EXPECT_NE(GlyphOf('\x7f'), GlyphOf(' ')) << "a character outside the font must show, as a box";
}

// A canvas whose rows have spare pixels past its width, as surfaces'
// pitches do, filled with a pattern.
struct Fixture {
  static constexpr int kW = 37, kH = 23, kPitch = 41;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kPitch) * kH);
  Fixture() {
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u);
  }
  OverlayCanvas Canvas() { return {pixels.data(), size_t(kPitch) * 4, kW, kH}; }
};

TEST(OverlayCanvasTest, DrawsInsideTheCanvasAndGivesBackWhatLayUnder) {
  Fixture f;
  const std::vector<uint32_t> before = f.pixels;
  const OverlayCanvas canvas = f.Canvas();
  // Boxes reaching past every edge: saved and drawn only where the canvas is.
  for (const OverlayRect rect : {OverlayRect{-5, -3, 20, 10}, OverlayRect{25, 15, 30, 30}}) {
    SavedArea area;
    area.Save(canvas, rect);
    ShadeBox(canvas, rect, 0, 128);
    DrawText(canvas, rect.x, rect.y, "Wg", 1, 0xFFFFFFFFu);  // 11 x 9: within the box
    FillBox(canvas, rect, 0x12345678u);
    for (int y = 0; y < Fixture::kH; ++y)
      for (int x = Fixture::kW; x < Fixture::kPitch; ++x)
        ASSERT_EQ(f.pixels[size_t(y * Fixture::kPitch + x)], before[size_t(y * Fixture::kPitch + x)])
            << "drawn past the canvas's width at " << x << "," << y;
    const OverlayRect back = area.Restore(canvas);
    EXPECT_FALSE(back.empty());
    EXPECT_EQ(f.pixels, before) << "not exactly what lay under " << rect.x << "," << rect.y;
    EXPECT_TRUE(area.Restore(canvas).empty()) << "restored twice";
  }
}

TEST(OverlayCanvasTest, ColoursInTheFormatsChannels) {
  struct Case {
    const char* format;
    uint32_t r, g, b, a, want;
  };
  // Orange (255, 128, 0) in each.
  const Case cases[] = {
      {"ARGB8888", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0xFFFF8000},
      {"ABGR8888", 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 0xFF0080FF},
      {"XRGB8888", 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 0x00FF8000},
      {"RGB565", 0xF800, 0x07E0, 0x001F, 0, 0xFC00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(MapColor(255, 128, 0, c.r, c.g, c.b, c.a), c.want);
  }
}

TEST(PlayerOverlayTest, ThePlayedPartStaysWithinTheBar) {
  struct Case {
    int64_t position_ns, length_ns;
    int want;
  };
  const Case cases[] = {{0, 8, 0}, {4, 8, 50}, {8, 8, 100}, {-3, 8, 0}, {99, 8, 100}, {5, 0, 0},
                        {7'294'700'000, 7'294'700'000, 100}};
  for (const Case& c : cases) {
    PlayerStatus status;
    status.position_ns = c.position_ns;
    status.length_ns = c.length_ns;
    EXPECT_EQ(PlayedWidthPx(status, 100), c.want) << c.position_ns << " of " << c.length_ns;
  }
}

}  // namespace
}  // namespace platform
