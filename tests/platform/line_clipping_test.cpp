// Lines clipped to the page are exactly the on-page pixels of the same line
// on an unbounded canvas: clipping never moves a pixel, whatever the end
// points (up to the 16-bit extremes) and whichever end the line starts from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "services/line_raster.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 350;
constexpr uint8_t kInk = 10;

struct Point {
  int x, y;
};

struct Segment {
  int x1, y1, x2, y2;
};

std::string Describe(const Segment& s) {
  std::ostringstream out;
  out << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")";
  return out.str();
}

// The pixels of the line on the whole integer plane that fall on the page.
// One pixel per step along the longer axis, as line_raster.h defines the
// raster: at step i the shorter axis has moved floor((2 i minor + major) /
// (2 major)), kept here as a running quotient and remainder.
std::vector<Point> OnPagePartOfUnboundedLine(const Segment& s) {
  const int64_t dx = int64_t{s.x2} - s.x1, dy = int64_t{s.y2} - s.y1;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool x_major = adx >= ady;
  const int64_t major = std::max(adx, ady), minor = std::min(adx, ady);
  const int64_t den = 2 * std::max<int64_t>(major, 1);
  int64_t off = major / den, rem = major % den;
  std::vector<Point> points;
  for (int64_t i = 0; i <= major; ++i) {
    const int64_t x = x_major ? s.x1 + sx * i : s.x1 + sx * off;
    const int64_t y = x_major ? s.y1 + sy * off : s.y1 + sy * i;
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) points.push_back({int(x), int(y)});
    rem += 2 * minor;
    if (rem >= den) rem -= den, ++off;
  }
  return points;
}

// A page with untouched guard bytes on both sides, so that a write outside
// the page shows up as well as a wrong pixel inside it.
class GuardedPage {
 public:
  static constexpr size_t kGuard = 4096;
  GuardedPage() : bytes_(kGuard + size_t(kWidth) * kHeight + kGuard, 0) {}
  platform::PageView View() { return {bytes_.data() + kGuard, kWidth, kHeight}; }
  uint8_t& At(int x, int y) { return bytes_[kGuard + size_t(y) * kWidth + size_t(x)]; }
  // DrawLine writes nothing but ink, so a page without ink is clear.
  bool AllClear() const { return std::memchr(bytes_.data(), kInk, bytes_.size()) == nullptr; }

 private:
  std::vector<uint8_t> bytes_;
};

// Draws `s` on the page and checks that exactly the on-page pixels of the
// unbounded line were set. Leaves the page clear again.
void ExpectClippedLineMatches(GuardedPage& page, const Segment& s) {
  platform::DrawLine(page.View(), s.x1, s.y1, s.x2, s.y2, kInk);
  int missing = 0;
  for (const Point& p : OnPagePartOfUnboundedLine(s)) {
    if (page.At(p.x, p.y) != kInk) ++missing;
    page.At(p.x, p.y) = 0;
  }
  EXPECT_EQ(missing, 0) << Describe(s) << ": pixels of the line missing";
  if (!page.AllClear()) {
    ADD_FAILURE() << Describe(s) << ": pixels drawn that are not on the line";
    page = GuardedPage();
  }
}

int RandomCoordinate(std::mt19937& rng, bool horizontal_axis) {
  const int size = horizontal_axis ? kWidth : kHeight;
  switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0:  // the 16-bit extremes themselves
      return std::uniform_int_distribution<int>(0, 1)(rng) ? INT16_MIN : INT16_MAX;
    case 1:
    case 2:  // anywhere in the 16-bit range
      return std::uniform_int_distribution<int>(INT16_MIN, INT16_MAX)(rng);
    case 3:
    case 4:  // well off the page
      return std::uniform_int_distribution<int>(-3 * size, 4 * size)(rng);
    default:  // on the page or just beside it
      return std::uniform_int_distribution<int>(-40, size + 40)(rng);
  }
}

TEST(LineClipping, RandomLinesMatchTheUnboundedLineInBothDirections) {
  std::mt19937 rng(20240601);
  GuardedPage page;
  for (int n = 0; n < 4000; ++n) {
    Segment s{RandomCoordinate(rng, true), RandomCoordinate(rng, false), RandomCoordinate(rng, true),
              RandomCoordinate(rng, false)};
    switch (n % 10) {  // shapes that random end points would seldom give
      case 0: s.y2 = s.y1; break;  // horizontal
      case 1: s.x2 = s.x1; break;  // vertical
      case 2: s.x2 = s.x1, s.y2 = s.y1; break;  // a single point
      case 3: {  // a diagonal
        const int d = std::clamp(s.x2 - s.x1, INT16_MIN - s.y1, INT16_MAX - s.y1);
        s.x2 = s.x1 + d;
        s.y2 = s.y1 + (n % 20 == 3 ? d : -d);
        s.y2 = std::clamp(s.y2, int{INT16_MIN}, int{INT16_MAX});
        break;
      }
      default: break;
    }
    ExpectClippedLineMatches(page, s);
    ExpectClippedLineMatches(page, {s.x2, s.y2, s.x1, s.y1});
    if (HasFailure()) return;  // one reported line is enough to debug
  }
}

// Lines with both ends on the page are drawn without working out a visible
// range; lines with an end a pixel off it take the clipping path. Every pair
// of points on or just beside the page's edges and corners, both ways, must
// give the on-page part of the unbounded line either way.
TEST(LineClipping, EndsOnAndJustBesideThePageEdges) {
  const int columns[] = {-1, 0, 1, 320, kWidth - 2, kWidth - 1, kWidth};
  const int rows[] = {-1, 0, 1, 175, kHeight - 2, kHeight - 1, kHeight};
  std::vector<Point> points;
  for (int x : columns)
    for (int y : rows) points.push_back({x, y});
  GuardedPage page;
  for (const Point& a : points) {
    for (const Point& b : points) {
      ExpectClippedLineMatches(page, {a.x, a.y, b.x, b.y});
      if (HasFailure()) return;
    }
  }
}

// Lines whose visible part is known without any reference raster.
TEST(LineClipping, LinesCrossingThePageFromTheExtremes) {
  struct Case {
    const char* name;
    Segment line;
    std::vector<Point> first_and_last;  // visible end pixels; empty: nothing visible
    int pixels;
  };
  const Case cases[] = {
      {"row across the whole range", {INT16_MIN, 5, INT16_MAX, 5}, {{0, 5}, {639, 5}}, 640},
      {"row, right to left", {INT16_MAX, 349, INT16_MIN, 349}, {{639, 349}, {0, 349}}, 640},
      {"column across the whole range", {17, INT16_MAX, 17, INT16_MIN}, {{17, 349}, {17, 0}}, 350},
      {"diagonal through the origin", {-1000, -1000, 1000, 1000}, {{0, 0}, {349, 349}}, 350},
      {"anti-diagonal x + y = -1, missing the page", {INT16_MAX, INT16_MIN, INT16_MIN, INT16_MAX}, {}, 0},
      {"point on the page", {639, 0, 639, 0}, {{639, 0}, {639, 0}}, 1},
      {"point just off the page", {640, 0, 640, 0}, {}, 0},
      {"row just above the page", {INT16_MIN, -1, INT16_MAX, -1}, {}, 0},
      {"column just right of the page", {640, INT16_MIN, 640, INT16_MAX}, {}, 0},
      {"past the top-left corner", {-20, 5, 5, -20}, {}, 0},
      {"past the bottom-right corner", {630, 370, 660, 340}, {}, 0},
      {"wholly below", {-5000, 400, 5000, 30000}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuardedPage page;
    platform::DrawLine(page.View(), c.line.x1, c.line.y1, c.line.x2, c.line.y2, kInk);
    int drawn = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) drawn += page.At(x, y) == kInk;
    EXPECT_EQ(drawn, c.pixels);
    for (const Point& p : c.first_and_last) EXPECT_EQ(page.At(p.x, p.y), kInk) << p.x << "," << p.y;
    if (c.pixels == 0) {
      EXPECT_TRUE(page.AllClear()) << "written beside the page";
    }
  }
}

}  // namespace
