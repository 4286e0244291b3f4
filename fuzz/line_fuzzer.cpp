// Line with any coordinates, any colour, on either page of the 640 x 350
// mode (and with page numbers the mode does not have, which the library
// ignores).
//
// Input: active page, colour, x1, y1, x2, y2, each a 16-bit little-endian
// integer (12 bytes).
//
// Checks, besides what the sanitizers catch:
// - the page that is not active stays clear;
// - the active page holds exactly the on-page pixels of the whole, unclipped
//   line, computed here one pixel at a time from the raster's own definition
//   (pixel i along the major axis at minor offset
//   floor((2 i minor + major) / (2 major))), so clipping may neither move,
//   add nor drop a pixel.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "services/graph.h"

namespace {

constexpr int kWidth = 640, kHeight = 350;

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The whole line, pixel by pixel, keeping those that fall on the page.
void ReferenceLine(std::vector<uint8_t>& page, int x1, int y1, int x2, int y2, uint8_t color) {
  const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const bool x_major = adx >= ady;
  const int64_t major = x_major ? adx : ady, minor = x_major ? ady : adx;
  const int64_t s_major = (x_major ? dx : dy) < 0 ? -1 : 1;
  const int64_t s_minor = (x_major ? dy : dx) < 0 ? -1 : 1;
  for (int64_t i = 0; i <= major; ++i) {
    const int64_t offset = major == 0 ? 0 : FloorDiv(2 * i * minor + major, 2 * major);
    const int64_t x = x_major ? x1 + s_major * i : x1 + s_minor * offset;
    const int64_t y = x_major ? y1 + s_minor * offset : y1 + s_major * i;
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) page[size_t(y * kWidth + x)] = color;
  }
}

bool AllZero(const uint8_t* p, size_t n) {
  static const std::vector<uint8_t> zeros(size_t(kWidth) * kHeight, 0);
  return n <= zeros.size() && std::memcmp(p, zeros.data(), n) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartGraphics640x350Once();
  fuzz::Input in(data, size);
  const int16_t page = in.I16(), color = in.I16();
  const int16_t x1 = in.I16(), y1 = in.I16(), x2 = in.I16(), y2 = in.I16();

  auto& card = fuzz::TheMachine().card();
  for (int16_t p = 0; p < 2; ++p) {
    graph::SetActivePage(p);
    graph::ClearDevice();
  }
  // Page 1 is active now; a page number the mode lacks leaves it so.
  const int active = page == 0 || page == 1 ? page : 1;
  graph::SetActivePage(page);
  graph::SetColor(color);
  graph::Line(x1, y1, x2, y2);

  const size_t bytes = card.PageBytes();
  fuzz::Check(bytes == size_t(kWidth) * kHeight, "the page is 640 x 350");
  fuzz::Check(AllZero(card.Page(1 - active), bytes), "the inactive page stays clear");
  std::vector<uint8_t> expected(bytes, 0);
  ReferenceLine(expected, x1, y1, x2, y2, uint8_t(color & 15));
  fuzz::Check(std::equal(expected.begin(), expected.end(), card.Page(active)),
              "the active page holds exactly the on-page pixels of the whole line");
  return 0;
}
