/*
 * Checks the font and the text drawing built on it. The glyphs FindGlyph returns are first
 * compared with a picture table, and the later tests then use those same glyphs to work out what
 * WriteText must leave in video memory. Characters sit in cells 6 columns wide, of which a glyph
 * fills the first 5 columns and 7 rows, so character i of a text drawn at x starts at column x + 6
 * * i.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bobtrail/glyph_set.h"
#include "bobtrail/put_block.h"
#include "bobtrail/write_text.h"
#include "tests/bobtrail/bobtrail_machine.h"

namespace bobtrail {
namespace {

using bobtrail_test::ScopedMachine;
using bobtrail_test::VideoMemory;

// Each glyph's seven rows, top first, joined by '/'.
// clang-format off
const struct { char character; const char* rows; } kGlyphTable[] = {
    {'a', "#####/#...#/#...#/#####/#...#/#...#/#...#"},
    {'b', "####./#...#/#...#/####./#...#/#...#/####."},
    {'c', ".###./#...#/#..../#..../#..../#...#/.###."},
    {'d', "####./#...#/#...#/#...#/#...#/#...#/####."},
    {'e', "#####/#..../#..../####./#..../#..../#####"},
    {'f', "#####/#..../#..../####./#..../#..../#...."},
    {'g', ".###./#...#/#..../#.###/#...#/#...#/.###."},
    {'h', "#...#/#...#/#...#/#####/#...#/#...#/#...#"},
    {'i', ".###./..#../..#../..#../..#../..#../.###."},
    {'j', "#####/....#/....#/....#/....#/#...#/.###."},
    {'k', "#...#/#...#/#...#/####./#...#/#...#/#...#"},
    {'l', "#..../#..../#..../#..../#..../#..../#####"},
    {'m', "#####/#.#.#/#.#.#/#...#/#...#/#...#/#...#"},
    {'n', "#...#/##..#/#.#.#/#.#.#/#.#.#/#..##/#...#"},
    {'o', ".###./#...#/#...#/#...#/#...#/#...#/.###."},
    {'p', "####./#...#/#...#/####./#..../#..../#...."},
    {'q', ".###./#...#/#...#/#...#/#.#.#/#..##/.####"},
    {'r', "####./#...#/#...#/####./#...#/#...#/#...#"},
    {'s', ".###./#...#/#..../.###./....#/#...#/.###."},
    {'t', "#####/..#../..#../..#../..#../..#../..#.."},
    {'u', "#...#/#...#/#...#/#...#/#...#/#...#/.###."},
    {'v', "#...#/#...#/#...#/#...#/#...#/.#.#./..#.."},
    {'w', "#...#/#...#/#...#/#...#/#.#.#/#.#.#/#####"},
    {'x', "#...#/#...#/.#.#./..#../.#.#./#...#/#...#"},
    {'y', "#...#/#...#/#...#/.#.#./..#../..#../..#.."},
    {'z', "#####/....#/...#./..#../.#.../#..../#####"},
    {'0', ".###./#...#/#..##/#.#.#/##..#/#...#/.###."},
    {'1', "...#./..##./.#.#./...#./...#./...#./...#."},
    {'2', ".###./#...#/....#/...#./..#../.#.../#####"},
    {'3', ".###./#...#/....#/.###./....#/#...#/.###."},
    {'4', "..#../.#.../#..../#####/..#../..#../..#.."},
    {'5', "#####/#..../#..../####./....#/#...#/.###."},
    {'6', ".###./#...#/#..../####./#...#/#...#/.###."},
    {'7', "#####/....#/...#./..#../..#../..#../..#.."},
    {'8', ".###./#...#/#...#/.###./#...#/#...#/.###."},
    {'9', ".###./#...#/#...#/.####/....#/#...#/.###."},
    {'.', "...../...../...../...../...../...../..#.."},
    {'!', "..#../.###./.###./..#../..#../...../..#.."},
    {'?', ".###./#...#/....#/..##./..#../...../..#.."},
    {'\'', "..#../..#../.#.../...../...../...../....."},
};
// clang-format on

std::string RowsOf(const uint8_t* glyph) {
  // A glyph is 35 bytes, row after row, each 0 or 1. Another value becomes '?', which no table
  // entry contains, so a wrong byte fails the comparison instead of passing as ink or blank.
  std::string rows;
  for (int r = 0; r < 7; ++r) {
    if (r) rows += '/';
    for (int c = 0; c < 5; ++c) rows += glyph[r * 5 + c] == 1 ? '#' : glyph[r * 5 + c] == 0 ? '.' : '?';
  }
  return rows;
}

TEST(GlyphSet, EveryGlyphMatchesTheFontTable) {
  for (const auto& g : kGlyphTable) {
    SCOPED_TRACE(g.character);
    const uint8_t* glyph = FindGlyph(uint8_t(g.character));
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(RowsOf(glyph), g.rows);
  }
}

TEST(GlyphSet, OnlyTheFortyCharactersHaveAGlyph) {
  int with_glyph = 0;
  for (int byte = 0; byte < 256; ++byte) {
    // strchr also finds the terminating zero of the string, so byte 0 has to be ruled out
    // separately or it would count as listed.
    const bool listed = byte != 0 && std::strchr("abcdefghijklmnopqrstuvwxyz0123456789.!?'", byte) != nullptr;
    EXPECT_EQ(FindGlyph(uint8_t(byte)) != nullptr, listed) << "byte " << byte;
    with_glyph += FindGlyph(uint8_t(byte)) != nullptr;
  }
  EXPECT_EQ(with_glyph, GLYPH_COUNT);
}

// Glyph `character` as it must appear with its top-left corner at (x, y).
void ExpectGlyphAt(const VideoMemory& w, char character, int x, int y, uint8_t ink) {
  // Callers pass characters known to have a glyph, as the result is read without a null check. Ink
  // is the value expected where the glyph has a 1; its blank pixels must be 0.
  const uint8_t* glyph = FindGlyph(uint8_t(character));
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 5; ++c)
      EXPECT_EQ(w[size_t((y + r) * 320 + x + c)], glyph[r * 5 + c] * ink) << character << " at " << c << "," << r;
}

// The seven characters start at columns 40, 46, 52, 58, 64, 70 and 76, so only the dot at 46 and
// the b at 76 leave ink. The text is written as two literals because b is a hexadecimal digit and
// would otherwise be read as part of the \x01 escape.
TEST(WriteText, CharactersWithoutAGlyphLeaveTheirCellButTakeItsWidth) {
  ScopedMachine m;
  VideoMemory& w = m.video_memory();
  // Capital, dot, space, comma, a high byte, a control byte, then b.
  WriteText("A. ,\xC8\x01" "b", 40, 60, BLOCK_ADD);
  VideoMemory expected{};
  const uint8_t* dot = FindGlyph('.');
  const uint8_t* b = FindGlyph('b');
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 5; ++c) {
      expected[size_t((60 + r) * 320 + 46 + c)] = dot[r * 5 + c];
      expected[size_t((60 + r) * 320 + 76 + c)] = b[r * 5 + c];
    }
  EXPECT_EQ(w, expected);
}

TEST(WriteText, CopyOverwritesTheGlyphBoxButNeverTheSixthColumn) {
  ScopedMachine m;
  VideoMemory& w = m.video_memory();
  // The background must differ from both 0 and 1, so that a blank glyph pixel copied as 0 can be
  // told from a byte that was never written.
  w.fill(0xEE);
  WriteText("so what do ya think?", 10, 20, BLOCK_COPY);
  const char* text = "so what do ya think?";
  for (int i = 0; text[i]; ++i) {
    const int x = 10 + 6 * i;
    for (int r = 0; r < 7; ++r) {
      const size_t row = size_t((20 + r) * 320);
      // A space has no glyph, so even BLOCK_COPY leaves its cell as it was: writing text over
      // older text does not erase what lies under the gaps.
      if (FindGlyph(uint8_t(text[i]))) {
        for (int c = 0; c < 5; ++c) EXPECT_EQ(w[row + x + c], FindGlyph(uint8_t(text[i]))[r * 5 + c]);
      } else {
        for (int c = 0; c < 5; ++c) EXPECT_EQ(w[row + x + c], 0xEE) << "blank at " << i;
      }
      // The gap between characters is outside the glyph block, so it keeps the background in cells
      // with and without a glyph.
      EXPECT_EQ(w[row + x + 5], 0xEE) << "sixth column of cell " << i;
    }
  }
  // The first "s" takes columns 10 to 14, the closing "?" columns 124 to 128.
  EXPECT_EQ(w[20 * 320 + 10], 0);   // ".###." starts blank
  EXPECT_EQ(w[20 * 320 + 11], 1);
  EXPECT_EQ(w[26 * 320 + 126], 1);  // the point under "?"
  EXPECT_EQ(w[20 * 320 + 129], 0xEE);
  // The rows just above and below the text, 19 and 27, must be untouched, since the glyphs cover
  // rows 20 to 26.
  EXPECT_EQ(w[19 * 320 + 11], 0xEE);
  EXPECT_EQ(w[27 * 320 + 11], 0xEE);
}

TEST(WriteText, EachAddRaisesTheInkByOneAndAnEmptyStringDrawsNothing) {
  ScopedMachine m;
  VideoMemory& w = m.video_memory();
  // This must come before the other drawings, as it is checked against video memory that is still
  // all zeros.
  WriteText("", 10, 10, BLOCK_ADD);
  EXPECT_EQ(w, VideoMemory{});
  WriteText("hi!", 100, 100, BLOCK_ADD);
  WriteText("hi!", 100, 100, BLOCK_ADD);
  ExpectGlyphAt(w, 'h', 100, 100, 2);
  ExpectGlyphAt(w, 'i', 106, 100, 2);
  ExpectGlyphAt(w, '!', 112, 100, 2);
  // The glyphs hold 17, 11 and 10 ink pixels, 38 together. Exactly that many twos, with zeros
  // everywhere else, proves that both passes hit the same pixels: a shifted second pass would
  // leave ones behind.
  size_t ink = 0;
  for (const char* c = "hi!"; *c; ++c) ink += size_t(std::count(FindGlyph(uint8_t(*c)), FindGlyph(uint8_t(*c)) + 35, 1));
  EXPECT_EQ(size_t(std::count(w.begin(), w.end(), 2)), ink);
  EXPECT_EQ(size_t(std::count(w.begin(), w.end(), 0)), w.size() - ink);
}

}  // namespace
}  // namespace bobtrail
