// Picking a cell's symbol and colours from its 8 x 8 pixels: two-colour
// cells by the shape of the brighter colour (lines stay lit, thin, near
// where they are and in their own colours; a shape a symbol draws exactly
// gets that symbol), cells of more colours by least squares, checked pixel
// by pixel against every symbol.
#include "displays/terminal/cell_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "displays/terminal/cell_symbols.h"
#include "tests/terminal/symbol_ink.h"

namespace platform::terminal {
namespace {

using terminal_test::InkOf;

constexpr uint32_t kGreen = 0x55ff55, kBlack = 0x000000;

uint32_t Blue(int v) { return uint32_t(v / 2) << 16 | uint32_t(v / 2) << 8 | uint32_t(v); }

uint64_t Pixel(int x, int y) { return uint64_t{1} << (y * 8 + x); }

// A one-pixel line from (x0, y0) to (x1, y1), one pixel per step of its
// longer axis.
uint64_t Line(int x0, int y0, int x1, int y1) {
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  uint64_t pixels = 0;
  for (int i = 0; i <= steps; ++i) {
    const int x = x0 + (steps == 0 ? 0 : ((x1 - x0) * i * 2 + steps) / (2 * steps));
    const int y = y0 + (steps == 0 ? 0 : ((y1 - y0) * i * 2 + steps) / (2 * steps));
    pixels |= Pixel(x, y);
  }
  return pixels;
}

// The pixels a pick shows in `colour`.
uint64_t PixelsIn(const CellPick& pick, uint32_t colour) {
  const uint64_t ink = InkOf(pick.symbol);
  return (pick.fg == colour ? ink : 0) | (pick.bg == colour ? ~ink : 0);
}

uint64_t Widen(uint64_t pixels) {
  uint64_t wide = pixels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (pixels & Pixel(x, y))
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && x + dx < 8 && y + dy >= 0 && y + dy < 8) wide |= Pixel(x + dx, y + dy);
  return wide;
}

TEST(CellMatcher, OnePixelLinesStayLitThinAndInTheirColours) {
  std::vector<uint64_t> lines;
  for (int i = 0; i < 8; ++i) {
    lines.push_back(Line(0, i, 7, i));  // across, on every row
    lines.push_back(Line(i, 0, i, 7));  // down, on every column
  }
  lines.push_back(Line(0, 7, 7, 0));  // both diagonals
  lines.push_back(Line(0, 0, 7, 7));
  for (int i = 0; i < 6; ++i) {
    lines.push_back(Line(0, i, 7, i + 2));  // shallow and steep slopes
    lines.push_back(Line(i, 7, i + 2, 0));
  }
  lines.push_back(Line(5, 7, 7, 5));  // clipping a corner
  lines.push_back(Line(0, 2, 2, 0));
  lines.push_back(Pixel(4, 4));       // a lone pixel
  for (const uint64_t line : lines) {
    SCOPED_TRACE(testing::Message() << "line 0x" << std::hex << line);
    const CellPick pick = PickTwoColours(line, kGreen, kBlack);
    EXPECT_TRUE(pick.fg == kGreen || pick.fg == kBlack) << std::hex << pick.fg;
    EXPECT_TRUE(pick.bg == kGreen || pick.bg == kBlack) << std::hex << pick.bg;
    const uint64_t lit = PixelsIn(pick, kGreen);
    EXPECT_NE(lit & Widen(line), 0u) << "the green shown is not where the line is";
    EXPECT_LE(std::popcount(lit), 16) << "a line became a block";
  }
}

TEST(CellMatcher, AShapeASymbolDrawsGetsThatSymbol) {
  for (const CellSymbol& s : BlockAndLineSymbols()) {
    if (s.ink == 0) continue;
    for (const uint64_t bright : {s.ink, ~s.ink}) {
      SCOPED_TRACE(testing::Message() << "U+" << std::hex << s.code_point << (bright == s.ink ? "" : ", inverted"));
      const CellPick pick = PickTwoColours(bright, kGreen, kBlack);
      EXPECT_EQ(PixelsIn(pick, kGreen), bright);
      EXPECT_EQ(PixelsIn(pick, kBlack), ~bright);
      // The complement, sent with the colours swapped, shows the same.
      if (pick.complement != 0) {
        EXPECT_EQ(InkOf(pick.complement), ~InkOf(pick.symbol));
      }
    }
  }
}

TEST(CellMatcher, ASymbolsComplementInksExactlyTheOtherPixels) {
  for (const CellSymbol& s : BlockAndLineSymbols()) {
    const bool has_one = std::any_of(BlockAndLineSymbols().begin(), BlockAndLineSymbols().end(),
                                     [&](const CellSymbol& other) { return other.ink == ~s.ink; });
    const uint32_t complement = ComplementOf(s.code_point);
    EXPECT_EQ(complement != 0, has_one) << "U+" << std::hex << s.code_point;
    if (complement != 0) {
      EXPECT_EQ(InkOf(complement), ~s.ink) << "U+" << std::hex << s.code_point;
    }
  }
}

TEST(CellMatcher, EveryOnePixelLineTakesAShapeOfLeastDocumentedError) {
  // Pixel by pixel: bright where the cell is dark counts 6, dark where it
  // is bright 2, and the pixels that differ once both shapes are widened by
  // a pixel each way 1. The shapes: every symbol but space with the bright
  // colour on its ink, and every symbol with it around the ink.
  const auto error = [](uint64_t shape, uint64_t bright) {
    int e = 0;
    const uint64_t wide_shape = Widen(shape), wide_bright = Widen(bright);
    for (int i = 0; i < 64; ++i) {
      const bool in_shape = shape >> i & 1, is_bright = bright >> i & 1;
      e += in_shape && !is_bright ? 6 : 0;
      e += is_bright && !in_shape ? 2 : 0;
      e += (wide_shape >> i & 1) != (wide_bright >> i & 1) ? 1 : 0;
    }
    return e;
  };
  std::vector<uint64_t> shapes;
  for (const CellSymbol& s : BlockAndLineSymbols()) {
    if (s.ink != 0) shapes.push_back(s.ink);
    shapes.push_back(~s.ink);
  }
  for (int from = 0; from < 64; ++from) {
    for (int to = 0; to < 64; ++to) {
      const uint64_t line = Line(from % 8, from / 8, to % 8, to / 8);
      const ShapePick pick = PickTwoColourShape(line);
      const uint64_t ink = InkOf(pick.symbol);
      const uint64_t shown = pick.bright_on_ink ? ink : ~ink;
      int least = 1 << 30;
      for (const uint64_t shape : shapes) least = std::min(least, error(shape, line));
      EXPECT_EQ(error(shown, line), least) << "line from " << from << " to " << to << ": U+" << std::hex
                                           << pick.symbol << (pick.bright_on_ink ? "" : ", inverted");
    }
  }
}

// A cell of many colours: blue shades, smooth or scattered; `seed` picks
// one of a few shapes, or beyond them a scatter of a few random shades.
std::vector<uint32_t> ManyColourCell(int seed) {
  std::vector<uint32_t> pixels(64);
  uint32_t random = uint32_t(seed) * 2654435761u;
  const auto next = [&random] { return (random = random * 1103515245u + 12345u) >> 16; };
  uint32_t shades[5];
  for (uint32_t& shade : shades) shade = Blue(int(next() % 256));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint32_t& p = pixels[size_t(y * 8 + x)];
      switch (seed) {
        case 0: p = Blue(32 * x); break;  // ramps
        case 1: p = Blue(36 * y); break;
        case 2: p = Blue(std::max(0, 250 - 12 * ((x - 5) * (x - 5) + (y - 2) * (y - 2)))); break;  // a disc
        case 3: p = y < 3 ? 0x0000ffu : y < 5 ? 0xffffffu : 0x000040u; break;  // stripes
        default: p = shades[next() % 5]; break;
      }
    }
  return pixels;
}

TEST(CellMatcher, ManyColoursTakeTheSymbolOfLeastSquaredErrorInMeanColours) {
  for (int seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(testing::Message() << "cell " << seed);
    const std::vector<uint32_t> pixels = ManyColourCell(seed);
    std::vector<uint32_t> colours;
    std::vector<uint64_t> where;
    for (int i = 0; i < 64; ++i) {
      size_t k = 0;
      while (k < colours.size() && colours[k] != pixels[size_t(i)]) ++k;
      if (k == colours.size()) colours.push_back(pixels[size_t(i)]), where.push_back(0);
      where[k] |= uint64_t{1} << i;
    }
    // Pixel by pixel, in doubles: each side's mean colour, and the squared
    // error with each side in it.
    const auto mean = [&](uint64_t side, int shift) {
      double sum = 0;
      for (int i = 0; i < 64; ++i)
        if (side >> i & 1) sum += double(pixels[size_t(i)] >> shift & 255);
      return sum / std::popcount(side);
    };
    const auto error = [&](uint64_t ink) {
      double total = 0;
      for (int i = 0; i < 64; ++i)
        for (const int shift : {16, 8, 0}) {
          const double d = double(pixels[size_t(i)] >> shift & 255) - mean(ink >> i & 1 ? ink : ~ink, shift);
          total += d * d;
        }
      return total;
    };
    double least = error(0);
    for (const CellSymbol& s : BlockAndLineSymbols()) least = std::min(least, error(s.ink));
    const CellPick pick = PickManyColours(colours.data(), where.data(), int(colours.size()));
    const uint64_t ink = InkOf(pick.symbol);
    EXPECT_NEAR(error(ink), least, 1e-6);
    const auto rounded = [&](uint64_t side) {
      return uint32_t(std::lround(mean(side, 16))) << 16 | uint32_t(std::lround(mean(side, 8))) << 8 |
             uint32_t(std::lround(mean(side, 0)));
    };
    EXPECT_EQ(pick.bg, rounded(~ink));
    if (ink != 0) {
      EXPECT_EQ(pick.fg, rounded(ink));
    }
  }
}

}  // namespace
}  // namespace platform::terminal
