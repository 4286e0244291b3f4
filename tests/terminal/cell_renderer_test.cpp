// The cell renderer, in every colour mode and symbol set: its short cuts
// (only cells whose pixels changed are drawn again) give the cells a
// renderer starting afresh gives, picture after picture, for pictures of
// few colours and of many, with symbols the locale can show; one-pixel lines
// in every direction stay lit in their own colour, over black that stays
// black, scaled up or down.
#include "displays/terminal/cell_renderer.h"

#include <gtest/gtest.h>

#include <chafa.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "displays/terminal/cell_screen.h"
#include "displays/terminal/cell_symbols.h"
#include "tests/terminal/symbol_ink.h"

namespace platform::terminal {
namespace {

using terminal_test::InkOf;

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

class CellRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chafa_set_n_threads(1);  // as on the display's drawing thread
    const char* env[] = {"TERM=xterm-256color", "COLORTERM=truecolor", nullptr};
    info_ = chafa_term_db_detect(chafa_term_db_get_default(), const_cast<char**>(env));
  }
  void TearDown() override { chafa_term_info_unref(info_); }
  ChafaTermInfo* info_ = nullptr;
};

bool IsBlockOrLineSymbol(uint32_t symbol) {
  const auto symbols = BlockAndLineSymbols();
  return std::any_of(symbols.begin(), symbols.end(), [&](const CellSymbol& s) { return s.code_point == symbol; });
}

TEST_F(CellRendererTest, ShortCutsGiveTheCellsOfAFreshRenderInSymbolsTheLocaleShows) {
  struct Mode {
    ChafaCanvasMode mode;
    bool ascii_only;
  };
  const Mode modes[] = {{CHAFA_CANVAS_MODE_TRUECOLOR, false}, {CHAFA_CANVAS_MODE_INDEXED_256, false},
                        {CHAFA_CANVAS_MODE_INDEXED_240, false}, {CHAFA_CANVAS_MODE_INDEXED_16, false},
                        {CHAFA_CANVAS_MODE_INDEXED_8, false},   {CHAFA_CANVAS_MODE_FGBG, false},
                        {CHAFA_CANVAS_MODE_INDEXED_240, true},  {CHAFA_CANVAS_MODE_FGBG, true}};
  for (const Mode& m : modes) {
    for (const int colours : {2, 4, 256}) {
      SCOPED_TRACE(testing::Message() << "canvas mode " << int(m.mode) << (m.ascii_only ? ", ASCII, " : ", ")
                                      << colours << " colours");
      CellRenderer incremental(m.mode, m.ascii_only);
      CellScreen screen(info_, m.mode);
      screen.Reset({0, 0, 53, 20});  // not a whole number of source pixels a cell
      for (int n = 0; n < 8; ++n) {
        // Frame 6 repeats frame 5: nothing changes.
        const std::vector<uint8_t> pixels = FramePixels(n == 6 ? 5 : n, colours);
        const Picture picture{kWidth, kHeight, pixels, FramePalette(n), colours <= 16 ? 16 : 256};
        incremental.Render(picture, screen);
        CellRenderer fresh(m.mode, m.ascii_only);
        CellScreen fresh_screen(info_, m.mode);
        fresh_screen.Reset(screen.rect());
        fresh.Render(picture, fresh_screen);
        ASSERT_EQ(screen.next(), fresh_screen.next()) << "frame " << n;
        // ASCII where the locale has nothing else; in colour, the block and
        // line symbols (with no colour, chafa's choice of them).
        for (const Cell& cell : screen.next())
          ASSERT_TRUE(m.ascii_only ? cell.symbol < 0x80
                                   : m.mode == CHAFA_CANVAS_MODE_FGBG || IsBlockOrLineSymbol(cell.symbol) ||
                                         (m.mode == CHAFA_CANVAS_MODE_INDEXED_8 && cell.symbol == kFullBlock))
              << "U+" << std::hex << cell.symbol << ", frame " << std::dec << n;
      }
    }
  }
}

TEST_F(CellRendererTest, OnePixelLinesStayLitInTheirOwnColourOverBlack) {
  // A 16-colour picture, black, with one-pixel lines in colour 1 from the
  // middle to 24 points around the edge.
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight, 0);
  std::vector<std::pair<int, int>> ends;
  for (int i = 0; i < 6; ++i) {
    ends.push_back({i * (kWidth - 1) / 5, 0});
    ends.push_back({i * (kWidth - 1) / 5, kHeight - 1});
    ends.push_back({0, i * (kHeight - 1) / 5});
    ends.push_back({kWidth - 1, i * (kHeight - 1) / 5});
  }
  for (const auto& [ex, ey] : ends) {
    const int steps = std::max(std::abs(ex - 160), std::abs(ey - 100));
    for (int i = 0; i <= steps; ++i)
      pixels[size_t(100 + (ey - 100) * i / steps) * kWidth + size_t(160 + (ex - 160) * i / steps)] = 1;
  }
  Palette palette{};
  palette[1] = {85, 255, 85};
  const Picture picture{kWidth, kHeight, pixels, palette, 16};
  const std::vector<uint8_t> green_pixels(pixels.size(), 1), black_pixels(pixels.size(), 0);

  const ChafaCanvasMode modes[] = {CHAFA_CANVAS_MODE_TRUECOLOR, CHAFA_CANVAS_MODE_INDEXED_256,
                                   CHAFA_CANVAS_MODE_INDEXED_240, CHAFA_CANVAS_MODE_INDEXED_16,
                                   CHAFA_CANVAS_MODE_INDEXED_8};
  const CellRect rects[] = {{0, 0, 53, 20}, {0, 0, 24, 10}};  // scaled up, and down
  for (const ChafaCanvasMode mode : modes) {
    for (const CellRect& rect : rects) {
      SCOPED_TRACE(testing::Message() << "canvas mode " << int(mode) << ", " << rect.cols << " x " << rect.rows);
      CellRenderer renderer(mode);
      CellScreen screen(info_, mode);
      screen.Reset(rect);
      // Flat pictures are spaces of one colour code each: the line's and
      // the black's (in 8 colours, a bright one as a full block in it).
      const auto flattened = [](Cell cell) { return cell.symbol == kFullBlock ? Cell{' ', cell.fg, cell.fg} : cell; };
      int32_t codes[2] = {};
      for (const int flat : {0, 1}) {
        renderer.Render({kWidth, kHeight, flat ? green_pixels : black_pixels, palette, 16}, screen);
        codes[flat] = flattened(screen.next()[0]).bg;
        for (const Cell& cell : screen.next()) ASSERT_EQ(flattened(cell), (Cell{' ', codes[flat], codes[flat]}));
        // Light green is bright: in 8 colours only a (bold) foreground shows it.
        if (flat == 1 && mode == CHAFA_CANVAS_MODE_INDEXED_8) {
          EXPECT_EQ(screen.next()[0].symbol, kFullBlock);
        }
      }
      const int32_t black = codes[0], green = codes[1];
      ASSERT_NE(green, black);
      if (mode == CHAFA_CANVAS_MODE_TRUECOLOR) {
        EXPECT_EQ(green, 0x55ff55);
      }

      renderer.Render(picture, screen);
      // The cells lit: those holding a pixel of a line.
      std::vector<bool> on_line(size_t(rect.cols) * size_t(rect.rows));
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
          if (pixels[size_t(y) * kWidth + size_t(x)] != 0)
            on_line[size_t(y * rect.rows / kHeight) * size_t(rect.cols) + size_t(x * rect.cols / kWidth)] = true;
      for (int r = 0; r < rect.rows; ++r) {
        for (int c = 0; c < rect.cols; ++c) {
          const Cell cell = flattened(screen.next()[size_t(r) * size_t(rect.cols) + size_t(c)]);
          SCOPED_TRACE(testing::Message() << "cell " << c << ", " << r << ": U+" << std::hex << cell.symbol << " "
                                          << cell.fg << " on " << cell.bg);
          EXPECT_TRUE(cell.bg == green || cell.bg == black);
          EXPECT_TRUE(cell.symbol == ' ' || cell.fg == green || cell.fg == black);
          const bool shows_green = cell.bg == green || (cell.symbol != ' ' && cell.fg == green);
          bool near_line = false;
          for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc)
              if (r + dr >= 0 && r + dr < rect.rows && c + dc >= 0 && c + dc < rect.cols)
                near_line = near_line || on_line[size_t(r + dr) * size_t(rect.cols) + size_t(c + dc)];
          if (on_line[size_t(r) * size_t(rect.cols) + size_t(c)]) {
            EXPECT_TRUE(shows_green);
          } else if (!near_line) {
            EXPECT_EQ(cell, (Cell{' ', black, black}));
          }
        }
      }
    }
  }
}

// What a 24-bit colour terminal shows after `bytes`: a symbol and two
// colours per cell. It knows what CellScreen sends: cursor moves, the
// direct colours and UTF-8 symbols.
class ShownCells {
 public:
  ShownCells(int cols, int rows) : cols_(cols), cells_(size_t(cols) * size_t(rows)) {}

  void Take(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\033') {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
        ASSERT_LT(end, bytes.size());
        std::vector<int> numbers(1, 0);
        for (size_t k = i + 2; k < end; ++k) {
          if (bytes[k] == ';') numbers.push_back(0);
          else numbers.back() = numbers.back() * 10 + (bytes[k] - '0');
        }
        Control(bytes[end], numbers);
        i = end + 1;
        continue;
      }
      const auto lead = static_cast<unsigned char>(bytes[i]);
      const size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
      uint32_t c = length == 1 ? lead : lead & (0x7f >> length);
      for (size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3f);
      i += length;
      ASSERT_LT(col_, cols_);
      cells_[size_t(row_) * size_t(cols_) + size_t(col_)] = Cell{c, fg_, bg_};
      ++col_;
    }
  }
  const Cell& at(int col, int row) const { return cells_[size_t(row) * size_t(cols_) + size_t(col)]; }

 private:
  void Control(char final, const std::vector<int>& n) {
    if (final == 'H') {
      row_ = n[0] - 1;
      col_ = n.size() > 1 ? n[1] - 1 : 0;
    } else if (final == 'C') {
      col_ += std::max(n[0], 1);
    } else if (final == 'm') {
      for (size_t k = 0; k < n.size(); ++k) {
        if ((n[k] == 38 || n[k] == 48) && k + 4 < n.size() && n[k + 1] == 2) {
          (n[k] == 38 ? fg_ : bg_) = n[k + 2] << 16 | n[k + 3] << 8 | n[k + 4];
          k += 4;
        }
      }
    } else {
      ADD_FAILURE() << "unexpected control sequence ending in " << final;
    }
  }
  int cols_;
  std::vector<Cell> cells_;
  int row_ = 0, col_ = 0;
  int32_t fg_ = -1, bg_ = -1;
};

TEST_F(CellRendererTest, TheCellsSentShowThePicturesShapesWhereASymbolDrawsThem) {
  // Green on black, one cell of 8 x 8 pixels per cell: each cell holds a
  // symbol's shape or its inverse, which some symbol or its complement
  // draws exactly; in the second picture every shape has moved a cell on,
  // so cells are sent against other colours in force.
  const std::span<const CellSymbol> symbols = BlockAndLineSymbols();
  const int cols = 16, rows = int(symbols.size() * 2 + 15) / 16;
  Palette palette{};
  palette[1] = {85, 255, 85};
  CellRenderer renderer(CHAFA_CANVAS_MODE_TRUECOLOR);
  CellScreen screen(info_, CHAFA_CANVAS_MODE_TRUECOLOR);
  screen.Reset({0, 0, cols, rows});
  ShownCells shown(cols, rows);
  for (int shift = 0; shift < 2; ++shift) {
    SCOPED_TRACE(testing::Message() << "picture " << shift + 1);
    std::vector<uint64_t> green(size_t(cols) * size_t(rows), 0);
    for (size_t k = 0; k < symbols.size() * 2; ++k)
      green[(k + size_t(shift)) % green.size()] = k % 2 ? ~symbols[k / 2].ink : symbols[k / 2].ink;
    std::vector<uint8_t> pixels(size_t(cols) * 8 * size_t(rows) * 8);
    for (int y = 0; y < rows * 8; ++y)
      for (int x = 0; x < cols * 8; ++x)
        pixels[size_t(y) * size_t(cols) * 8 + size_t(x)] =
            uint8_t(green[size_t(y / 8) * size_t(cols) + size_t(x / 8)] >> ((y % 8) * 8 + x % 8) & 1);
    renderer.Render({cols * 8, rows * 8, pixels, palette, 16}, screen);
    std::string bytes;
    screen.EmitChanges(bytes);
    shown.Take(bytes);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const Cell& cell = shown.at(c, r);
        const uint64_t ink = InkOf(cell.symbol);
        const uint64_t shows_green = (cell.fg == 0x55ff55 ? ink : 0) | (cell.bg == 0x55ff55 ? ~ink : 0);
        const uint64_t shows_black = (cell.fg == 0 ? ink : 0) | (cell.bg == 0 ? ~ink : 0);
        EXPECT_EQ(shows_green, green[size_t(r) * size_t(cols) + size_t(c)])
            << "cell " << c << ", " << r << ": U+" << std::hex << cell.symbol << " " << cell.fg << " on " << cell.bg;
        EXPECT_EQ(shows_black, ~shows_green);
      }
  }
}

}  // namespace
}  // namespace platform::terminal
