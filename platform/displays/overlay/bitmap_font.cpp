#include "displays/overlay/bitmap_font.h"

#include <cstddef>
#include <string_view>

namespace platform {
namespace {

constexpr std::string_view kGlyphText =
#include "glyph_rows.inc"
    ;

constexpr char kFirst = ' ', kLast = '~';
constexpr size_t kCount = size_t(kLast - kFirst + 1);

constexpr GlyphRows kMissing = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0, 0};

struct Font {
  std::array<GlyphRows, kCount> glyphs{};
  std::array<bool, kCount> defined{};
};

// Reads the glyphs: a line holding the character, then its rows. A glyph
// whose rows are not all five pixels of '#' and '.' is left undefined.
Font ReadFont() {
  Font font;
  size_t at = 0;
  auto next_line = [&at](std::string_view& line) {
    if (at >= kGlyphText.size()) return false;
    size_t end = kGlyphText.find('\n', at);
    if (end == std::string_view::npos) end = kGlyphText.size();
    line = kGlyphText.substr(at, end - at);
    at = end + 1;
    return true;
  };
  std::string_view line;
  next_line(line);  // the empty line after the opening of the literal
  while (next_line(line)) {
    if (line.size() != 1 || line[0] < kFirst || line[0] > kLast) continue;
    const size_t index = size_t(line[0] - kFirst);
    GlyphRows rows{};
    bool good = true;
    for (int y = 0; y < kGlyphHeight && good; ++y) {
      good = next_line(line) && line.size() == size_t(kGlyphWidth);
      for (int x = 0; good && x < kGlyphWidth; ++x) {
        good = line[size_t(x)] == '#' || line[size_t(x)] == '.';
        if (line[size_t(x)] == '#') rows[size_t(y)] = uint8_t(rows[size_t(y)] | (0x10 >> x));
      }
    }
    if (!good) continue;
    font.glyphs[index] = rows;
    font.defined[index] = true;
  }
  return font;
}

const Font& TheFont() {
  static const Font font = ReadFont();
  return font;
}

bool InFont(char c) { return c >= kFirst && c <= kLast; }

}  // namespace

const GlyphRows& GlyphOf(char c) {
  if (!HasGlyph(c)) return kMissing;
  return TheFont().glyphs[size_t(c - kFirst)];
}

bool HasGlyph(char c) { return InFont(c) && TheFont().defined[size_t(c - kFirst)]; }

}  // namespace platform
