// The GIF writer on small made-up pictures, for what neither demo does: a
// palette that changes while the pixels stay, and back again; browser
// timing where the last picture is too short to be a frame of its own; a
// run whose colours fill its table exactly.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "encoders/gif_writer.h"
#include "machine/refresh.h"
#include "tests/vgacap/capture_support.h"

namespace {

platform::OwnedPicture Picture(std::vector<uint8_t> pixels, platform::Rgb8 colour_of_1) {
  platform::OwnedPicture p;
  p.width = 4;
  p.height = 3;
  p.pixels = std::move(pixels);
  p.palette[1] = colour_of_1;
  p.palette[2] = {0, 0, 255};
  p.colors = 16;
  return p;
}

using ThreePictures = platform::OwnedPicture[3];

// Writes the pictures as a GIF at `path`, picture i shown from retrace
// refreshes[i] to refreshes[i + 1].
void WriteGif(const std::string& path, const ThreePictures& pictures, const std::array<int64_t, 4>& refreshes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  vgacap::GifWriter writer(f, vgacap::Aspect::kRaw);
  std::string why;
  for (size_t i = 0; i < 3; ++i)
    ASSERT_TRUE(writer.AddFrame(
        {pictures[i], platform::RetraceStartNs(refreshes[i]), platform::RetraceStartNs(refreshes[i + 1])}, why))
        << why;
  ASSERT_TRUE(writer.Finish(why)) << why;
  std::fclose(f);
}

// Decodes the GIF at `path` (into `gif`): a viewer shows the three pictures
// in turn.
void ExpectShown(const std::string& path, const ThreePictures& pictures, vgacap_test::GifSummary& gif) {
  std::vector<std::vector<platform::Rgb8>> shown;
  gif = vgacap_test::DecodeGif(path, [&](int, const std::vector<platform::Rgb8>& c) { shown.push_back(c); });
  ASSERT_TRUE(gif.ok);
  ASSERT_EQ(shown.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    std::vector<platform::Rgb8> expected;
    for (uint8_t p : pictures[i].pixels) expected.push_back(pictures[i].palette[p]);
    EXPECT_EQ(shown[i], expected) << "frame " << i;
  }
}

TEST(GifWriter, APaletteChangeAloneIsShownAndEachFrameHoldsItsRefreshes) {
  const platform::Rgb8 red{255, 0, 0};
  const platform::Rgb8 green{0, 255, 0};
  const std::vector<uint8_t> a = {0, 1, 1, 0, 0, 2, 2, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> b = {0, 1, 1, 0, 0, 2, 2, 0, 0, 0, 0, 1};
  const platform::OwnedPicture pictures[] = {
      Picture(a, red),    // first: the global palette
      Picture(a, green),  // same indices, colour 1 now green: a table of its own
      Picture(b, red),    // back to the first palette, one more pixel
  };
  const std::array<int64_t, 4> refreshes = {0, 1, 4, 5};

  vgacap_test::TempDir dir;
  const std::string path = dir / "t.gif";
  ASSERT_NO_FATAL_FAILURE(WriteGif(path, pictures, refreshes));

  vgacap_test::GifSummary gif;
  ASSERT_NO_FATAL_FAILURE(ExpectShown(path, pictures, gif));
  // 1, 3 and 1 refreshes end at 14.3, 57.1 and 71.3 ms; the running total
  // rounds to 1, 6 and 7 hundredths (delays 1, 5, 1), not 1 + 4 + 1.
  EXPECT_EQ(gif.delays_cs, (std::vector<int>{1, 5, 1}));
}

// Three pictures held for the retraces between `refreshes`, with browser
// timing: which of them become frames, and for how long.
TEST(GifWriter, BrowserTimingMergesShortPicturesAndKeepsTheTotal) {
  struct Case {
    int64_t refreshes[4];
    std::vector<int> kept;  // pictures that become frames
    std::vector<int> delays;
  };
  const Case cases[] = {
      // Ends at 2.9, 4.3 and 8.6 hundredths: the middle one (1) goes to the
      // last.
      {{0, 2, 3, 6}, {0, 2}, {3, 6}},
      // 1.4, 5.7, 7.1: the first goes to the second, and the last, too short
      // to stand alone, takes the second's time.
      {{0, 1, 4, 5}, {2}, {7}},
      // 4.3, 8.6, 12.8: all long enough.
      {{0, 3, 6, 9}, {0, 1, 2}, {4, 5, 4}},
      // 4.3, 5.7, 10.0: the middle one lasts exactly 2, which is enough.
      {{0, 3, 4, 7}, {0, 1, 2}, {4, 2, 4}},
  };
  std::vector<platform::OwnedPicture> pictures;
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> pixels(12, 0);
    pixels[size_t(i)] = 1;
    pictures.push_back(Picture(pixels, {255, 0, 0}));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refreshes[1]);
    vgacap_test::TempDir dir;
    const std::string path = dir / "t.gif";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    vgacap::GifWriter writer(f, vgacap::Aspect::kRaw, {}, vgacap::GifTiming::kBrowser);
    std::string why;
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(writer.AddFrame({pictures[size_t(i)], platform::RetraceStartNs(c.refreshes[i]),
                                      platform::RetraceStartNs(c.refreshes[i + 1])},
                                     why)) << why;
    ASSERT_TRUE(writer.Finish(why)) << why;
    std::fclose(f);
    std::vector<std::vector<platform::Rgb8>> shown;
    const auto gif =
        vgacap_test::DecodeGif(path, [&](int, const std::vector<platform::Rgb8>& canvas) { shown.push_back(canvas); });
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.delays_cs, c.delays);
    ASSERT_EQ(shown.size(), c.kept.size());
    for (size_t k = 0; k < shown.size(); ++k) {
      std::vector<platform::Rgb8> expected;
      for (uint8_t p : pictures[size_t(c.kept[k])].pixels) expected.push_back(pictures[0].palette[p]);
      EXPECT_EQ(shown[k], expected) << "frame " << k;
    }
  }
}

// A run of exactly four colours (one of them under two indices) gets a
// table of four, with no slot to spare for "unchanged": a frame that
// changes a few pixels of a busy picture, to every colour, must still show
// the rest of it as it was.
TEST(GifWriter, ATableWithNoSpareSlotStillLeavesUnchangedPixelsAsTheyWere) {
  constexpr int kWidth = 32;
  constexpr int kHeight = 8;
  const auto picture = [&](auto index_at) {
    platform::OwnedPicture p;
    p.width = kWidth;
    p.height = kHeight;
    p.colors = 16;
    for (int i = 0; i < kWidth * kHeight; ++i) p.pixels.push_back(uint8_t(index_at(i)));
    p.palette[1] = {255, 0, 0};
    p.palette[2] = {0, 0, 255};
    p.palette[3] = {255, 255, 255};
    p.palette[4] = {255, 0, 0};  // red again
    return p;
  };
  const auto busy = [](int i) { return (i * 7 + i / 5) % 4; };
  // Pixels whose colour (busy) is not 0, 1, 2 and 3 in turn.
  constexpr int kChanged[] = {33, 60, 200, 222};
  const platform::OwnedPicture pictures[] = {
      picture(busy),
      // Four scattered pixels change, one to each colour: the frame's
      // rectangle is nearly all unchanged pixels of every colour.
      picture([&](int i) {
        for (const int colour : {0, 1, 2, 3})
          if (i == kChanged[colour]) return colour;
        return busy(i);
      }),
      picture([&](int i) { return busy(i) == 1 && i % 3 == 0 ? 4 : busy(i); }),  // red through its other index
  };

  vgacap_test::TempDir dir;
  const std::string path = dir / "t.gif";
  ASSERT_NO_FATAL_FAILURE(WriteGif(path, pictures, {0, 1, 2, 3}));

  const std::string bytes = vgacap_test::ReadFile(path);
  ASSERT_GT(bytes.size(), 13u);
  EXPECT_EQ(2 << (bytes[10] & 7), 4) << "entries in the global table";
  vgacap_test::GifSummary gif;
  ASSERT_NO_FATAL_FAILURE(ExpectShown(path, pictures, gif));
}

}  // namespace
