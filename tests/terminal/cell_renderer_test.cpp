// The cell renderer's short cuts (only the rows of cells whose source rows
// changed are looked at again; two-colour cells come from a cache) give the
// cells a renderer starting afresh gives, picture after picture, in every
// colour mode, for pictures of few colours and of many.
#include "displays/terminal/cell_renderer.h"

#include <gtest/gtest.h>

#include <chafa.h>

#include <vector>

#include "displays/terminal/cell_screen.h"

namespace platform::terminal {
namespace {

constexpr int kWidth = 320, kHeight = 200;

// Frame n: a black picture with a square moving right (filled with a ramp of
// `colours` indices) and a one-pixel diagonal line moving down; from frame 4
// on, the palette is brighter, as a program setting colours does.
std::vector<uint8_t> FramePixels(int n, int colours) {
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight, 0);
  for (int y = 40; y < 90; ++y)
    for (int x = 30 + 17 * n; x < 80 + 17 * n; ++x) pixels[size_t(y) * kWidth + size_t(x)] = uint8_t(1 + (x + y) % (colours - 1));
  for (int i = 0; i < 120; ++i) pixels[size_t(100 + 9 * n / 2 + i / 3) * kWidth + size_t(150 + i)] = 1;
  return pixels;
}

Palette FramePalette(int n) {
  Palette palette{};
  for (int i = 1; i < 256; ++i) palette[size_t(i)] = {uint8_t(i), uint8_t(n < 4 ? 255 - i : 128), uint8_t(i * 5)};
  return palette;
}

TEST(CellRenderer, ShortCutsGiveTheCellsOfAFreshRender) {
  const char* env[] = {"TERM=xterm-256color", "COLORTERM=truecolor", nullptr};
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), const_cast<char**>(env));
  const ChafaCanvasMode modes[] = {CHAFA_CANVAS_MODE_TRUECOLOR, CHAFA_CANVAS_MODE_INDEXED_240,
                                   CHAFA_CANVAS_MODE_INDEXED_16, CHAFA_CANVAS_MODE_FGBG};
  for (const ChafaCanvasMode mode : modes) {
    for (const int colours : {2, 4, 256}) {
      SCOPED_TRACE(testing::Message() << "canvas mode " << int(mode) << ", " << colours << " colours");
      CellRenderer incremental(mode);
      CellScreen screen(info, mode);
      screen.Reset({0, 0, 53, 20});  // not a whole number of source pixels a cell
      for (int n = 0; n < 8; ++n) {
        // Frame 6 repeats frame 5: nothing changes.
        const std::vector<uint8_t> pixels = FramePixels(n == 6 ? 5 : n, colours);
        const Picture picture{kWidth, kHeight, pixels, FramePalette(n), colours <= 16 ? 16 : 256};
        incremental.Render(picture, screen);
        CellRenderer fresh(mode);
        CellScreen fresh_screen(info, mode);
        fresh_screen.Reset(screen.rect());
        fresh.Render(picture, fresh_screen);
        ASSERT_EQ(screen.next(), fresh_screen.next()) << "frame " << n;
      }
    }
  }
  chafa_term_info_unref(info);
}

}  // namespace
}  // namespace platform::terminal
