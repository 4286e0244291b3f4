// The one-pass sharp scaler against the two passes it stands for, and its
// redraw of changed parts against drawing from scratch.
#include "scaling/sharp_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace platform {
namespace {

struct Size {
  int source_w, source_h, out_w, out_h;
};

// The window sizes that matter: exact multiples, the default window of each
// mode, a multiple plus a little, a wide and a tall letterbox, smaller than
// the picture.
const Size kSizes[] = {
    {640, 350, 640, 350}, {640, 350, 1280, 700}, {640, 350, 933, 700}, {320, 200, 1066, 800},
    {320, 200, 1093, 820}, {40, 30, 97, 61},     {40, 30, 23, 17},     {7, 5, 7, 100},
};

void PaletteOf(uint32_t (&colors)[256]) {
  for (uint32_t i = 0; i < 256; ++i) colors[i] = 0xFF000000u | (i * 0x010307u & 0x00FFFFFFu);
}

std::vector<uint8_t> RandomPicture(int w, int h, std::mt19937& rng) {
  std::vector<uint8_t> p(size_t(w) * size_t(h));
  for (auto& v : p) v = uint8_t(rng() % 4 == 0 ? rng() : 0);  // sparse, like lines on black
  return p;
}

// Nearest neighbour up to n * k, then a bilinear filter sampling each
// output pixel's centre, in floating point, channel by channel.
std::vector<uint32_t> TwoPassReference(const std::vector<uint8_t>& indices, const uint32_t (&colors)[256],
                                       const Size& s) {
  const int kx = std::max(1, (s.out_w + s.source_w - 1) / s.source_w);
  const int ky = std::max(1, (s.out_h + s.source_h - 1) / s.source_h);
  const int big_w = s.source_w * kx, big_h = s.source_h * ky;
  auto big = [&](int x, int y) { return colors[indices[size_t(y / ky) * size_t(s.source_w) + size_t(x / kx)]]; };
  std::vector<uint32_t> out(size_t(s.out_w) * size_t(s.out_h));
  for (int r = 0; r < s.out_h; ++r) {
    const double v = std::clamp((r + 0.5) * big_h / s.out_h - 0.5, 0.0, double(big_h - 1));
    const int y0 = int(v), y1 = std::min(y0 + 1, big_h - 1);
    const double fy = v - y0;
    for (int c = 0; c < s.out_w; ++c) {
      const double u = std::clamp((c + 0.5) * big_w / s.out_w - 0.5, 0.0, double(big_w - 1));
      const int x0 = int(u), x1 = std::min(x0 + 1, big_w - 1);
      const double fx = u - x0;
      uint32_t pixel = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        auto ch = [&](int x, int y) { return double(big(x, y) >> shift & 0xFF); };
        const double top = ch(x0, y0) * (1 - fx) + ch(x1, y0) * fx;
        const double bottom = ch(x0, y1) * (1 - fx) + ch(x1, y1) * fx;
        pixel |= uint32_t(std::lround(top * (1 - fy) + bottom * fy)) << shift;
      }
      out[size_t(r) * size_t(s.out_w) + size_t(c)] = pixel;
    }
  }
  return out;
}

int MaxChannelDifference(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) worst = std::max(worst, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
  return worst;
}

TEST(SharpScale, LooksLikeNearestUpThenLinearDown) {
  std::mt19937 rng(7);
  uint32_t colors[256];
  PaletteOf(colors);
  for (const Size& s : kSizes) {
    SCOPED_TRACE(::testing::Message() << s.source_w << "x" << s.source_h << " -> " << s.out_w << "x" << s.out_h);
    const auto picture = RandomPicture(s.source_w, s.source_h, rng);
    SharpScaler scaler;
    scaler.Configure(s.source_w, s.source_h, s.out_w, s.out_h);
    std::vector<uint32_t> out(size_t(s.out_w) * size_t(s.out_h), 0x12345678u);
    const auto rects = scaler.Draw(picture, colors, out.data(), size_t(s.out_w) * 4);
    ASSERT_EQ(rects.size(), 1u);  // a first draw sends everything
    EXPECT_EQ(rects[0].w, s.out_w);
    EXPECT_EQ(rects[0].h, s.out_h);
    const auto expected = TwoPassReference(picture, colors, s);
    int worst = 0;
    for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, MaxChannelDifference(out[i], expected[i]));
    // Weights are kept in 256ths, and two axes round: one step either way.
    EXPECT_LE(worst, 2);
  }
}

TEST(SharpScale, WholeMultiplesAreExactCopies) {
  // At kx x ky every source pixel is a kx x ky block of exactly its colour:
  // the picture sizes of both modes and an odd one, at one to three output
  // pixels a source pixel each way, with every index in use; then again
  // after a few pixels changed, redrawn from the changed parts only.
  struct Case {
    int w, h, kx, ky;
  };
  const Case cases[] = {{640, 350, 1, 1}, {640, 350, 2, 2}, {640, 350, 3, 3}, {320, 200, 1, 1},
                        {320, 200, 2, 2}, {320, 200, 3, 3}, {64, 35, 2, 2},   {7, 5, 3, 1},
                        {7, 5, 1, 3},     {7, 5, 2, 3}};
  uint32_t colors[256];
  PaletteOf(colors);
  std::mt19937 rng(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " at " << c.kx << " x " << c.ky);
    const int out_w = c.w * c.kx, out_h = c.h * c.ky;
    auto picture = RandomPicture(c.w, c.h, rng);
    for (size_t i = 0; i < picture.size(); i += 3) picture[i] = uint8_t(i / 3);  // every index
    SharpScaler scaler;
    scaler.Configure(c.w, c.h, out_w, out_h);
    std::vector<uint32_t> out(size_t(out_w) * size_t(out_h));
    for (int round = 0; round < 2; ++round) {
      if (round == 1)
        for (int i = 0; i < 6; ++i) picture[rng() % picture.size()] = uint8_t(rng());
      scaler.Draw(picture, colors, out.data(), size_t(out_w) * 4);
      for (int r = 0; r < out_h; ++r) {
        for (int x = 0; x < out_w; ++x) {
          ASSERT_EQ(out[size_t(r) * size_t(out_w) + size_t(x)],
                    colors[picture[size_t(r / c.ky) * size_t(c.w) + size_t(x / c.kx)]])
              << "round " << round << " at " << x << "," << r;
        }
      }
    }
  }
}

TEST(SharpScale, RedrawingChangesMatchesDrawingAfresh) {
  std::mt19937 rng(11);
  uint32_t colors[256];
  PaletteOf(colors);
  for (const Size& s : kSizes) {
    SCOPED_TRACE(::testing::Message() << s.source_w << "x" << s.source_h << " -> " << s.out_w << "x" << s.out_h);
    // The output sits inside a larger buffer, as the picture sits inside
    // the letterboxed window: nothing outside it may be touched.
    const int pad = 3;
    const size_t pitch = size_t(s.out_w + 2 * pad);
    std::vector<uint32_t> buffer(pitch * size_t(s.out_h + 2 * pad), 0xDEADBEEFu);
    uint32_t* origin = buffer.data() + pad * pitch + pad;
    SharpScaler scaler;
    scaler.Configure(s.source_w, s.source_h, s.out_w, s.out_h);
    auto picture = RandomPicture(s.source_w, s.source_h, rng);
    scaler.Draw(picture, colors, origin, pitch * 4);

    for (int round = 0; round < 4; ++round) {
      std::vector<uint32_t> before = buffer;
      // A few changed pixels, or none, or a changed colour table.
      const int changes = round == 1 ? 0 : int(rng() % 5 + 1);
      for (int i = 0; i < changes; ++i) picture[rng() % picture.size()] = uint8_t(rng());
      if (round == 3) colors[picture[0]] ^= 0x00FFFFFFu;
      const auto rects = scaler.Draw(picture, colors, origin, pitch * 4);

      SharpScaler fresh;
      fresh.Configure(s.source_w, s.source_h, s.out_w, s.out_h);
      std::vector<uint32_t> expected(size_t(s.out_w) * size_t(s.out_h));
      fresh.Draw(picture, colors, expected.data(), size_t(s.out_w) * 4);

      for (int r = -pad; r < s.out_h + pad; ++r) {
        for (int c = -pad; c < s.out_w + pad; ++c) {
          const size_t at = size_t(r + pad) * pitch + size_t(c + pad);
          const bool inside = r >= 0 && r < s.out_h && c >= 0 && c < s.out_w;
          if (!inside) {
            ASSERT_EQ(buffer[at], 0xDEADBEEFu) << "wrote outside the output at " << c << "," << r;
            continue;
          }
          ASSERT_EQ(buffer[at], expected[size_t(r) * size_t(s.out_w) + size_t(c)]) << "at " << c << "," << r;
          if (buffer[at] != before[at]) {
            const bool reported = std::any_of(rects.begin(), rects.end(), [&](const PixelRect& rc) {
              return c >= rc.x && c < rc.x + rc.w && r >= rc.y && r < rc.y + rc.h;
            });
            ASSERT_TRUE(reported) << "changed pixel " << c << "," << r << " is in no reported rectangle";
          }
        }
      }
      if (changes == 0 && round != 3) {
        EXPECT_TRUE(rects.empty());
      }
    }
  }
}

}  // namespace
}  // namespace platform
