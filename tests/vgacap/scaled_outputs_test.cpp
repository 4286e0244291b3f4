// Picture outputs at a size or scale: each must be what the window's sharp
// scaler makes of the picture shown (the GIF, which holds only the display's
// colours, the nearest-neighbour picture), with the 4:3 or raw shape
// letterboxed into the size asked for. Every expected picture is stated by
// the test itself, never by the product's scaler.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bobtrail/program_flow.h"
#include "encoders/output_size.h"
#include "encoders/png_sequence.h"
#include "encoders/scaled_picture.h"
#include "tests/vgacap/capture_support.h"
#include "wavemesh/frame_loop.h"

namespace {

using vgacap::Aspect;
using vgacap::GeometryFor;
using vgacap::OutputGeometry;
using vgacap_test::RunTool;
using vgacap_test::TempDir;

std::vector<platform::Rgb8> ToRgb(const std::vector<uint32_t>& argb) {
  std::vector<platform::Rgb8> rgb;
  rgb.reserve(argb.size());
  for (uint32_t p : argb) rgb.push_back({uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  return rgb;
}

TEST(ScaledOutputs, GeometryFitsTheShapeAndCentresIt) {
  struct Case {
    int source_w, source_h;
    Aspect aspect;
    vgacap::SizeRequest size;
    int default_scale;
    OutputGeometry expected;
  };
  const Case cases[] = {
      {640, 350, Aspect::kFourThree, {}, 1, {640, 480, 0, 0, 640, 480}},
      {640, 350, Aspect::kFourThree, {}, 2, {1280, 960, 0, 0, 1280, 960}},
      {320, 200, Aspect::kRaw, {0, 0, 3}, 2, {960, 600, 0, 0, 960, 600}},
      {640, 350, Aspect::kFourThree, {64, 64, 0}, 1, {64, 64, 0, 8, 64, 48}},
      {640, 350, Aspect::kRaw, {64, 64, 0}, 1, {64, 64, 0, 14, 64, 35}},
      // 100 * 350 / 640 = 54.7 rows: rounded to 55, not cut to 54.
      {640, 350, Aspect::kRaw, {100, 100, 0}, 1, {100, 100, 0, 22, 100, 55}},
      {320, 200, Aspect::kFourThree, {1920, 1080, 0}, 2, {1920, 1080, 240, 0, 1440, 1080}},
      {320, 200, Aspect::kFourThree, {1, 1, 0}, 1, {1, 1, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + " scale " +
                 std::to_string(c.size.scale));
    EXPECT_EQ(GeometryFor(c.source_w, c.source_h, c.aspect, c.size, c.default_scale), c.expected);
  }
}

// The scaler on pictures small enough to state by hand: the picture placed
// where the geometry says with black around it, a whole factor repeating
// pixels, and at a size in between each output pixel sampled at its centre,
// so that the middle one of three from two source pixels is half of each.
TEST(ScaledOutputs, HandMadePicturesScaleAsStatedAndSitWhereTheGeometrySays) {
  const platform::Rgb8 k{0, 0, 0}, r{255, 0, 0}, b{0, 0, 255}, half{128, 0, 128};
  struct Case {
    const char* what;
    int source_w, source_h;
    std::vector<uint8_t> pixels;  // 1 red, 2 blue
    OutputGeometry geometry;
    std::vector<platform::Rgb8> expected;  // row-major; `half` within 1
  };
  const Case cases[] = {
      {"two across into three, with a bar each side", 2, 1, {1, 2}, {5, 1, 1, 0, 3, 1}, {k, r, half, b, k}},
      {"two down into three", 1, 2, {1, 2}, {1, 3, 0, 0, 1, 3}, {r, half, b}},
      {"twice, with a bar above and below", 2, 1, {1, 2}, {4, 4, 0, 1, 4, 2},
       {k, k, k, k, r, r, b, b, r, r, b, b, k, k, k, k}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::OwnedPicture picture;
    picture.width = c.source_w;
    picture.height = c.source_h;
    picture.pixels = c.pixels;
    picture.palette[1] = r;
    picture.palette[2] = b;
    vgacap::ScaledPicture scaled(c.geometry);
    picture.colors = 16;
    scaled.Draw(picture);
    const std::vector<platform::Rgb8> got = ToRgb(scaled.pixels());
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].r, c.expected[i].r, 1) << "pixel " << i;
      EXPECT_NEAR(got[i].g, c.expected[i].g, 1) << "pixel " << i;
      EXPECT_NEAR(got[i].b, c.expected[i].b, 1) << "pixel " << i;
    }
  }
}

// The GIF at a size in between, letterboxed, against nearest neighbour as
// this test states it: output pixel x shows the source pixel under its
// centre, x + 0.5 output pixels in.
TEST(ScaledOutputs, TheGifIsTheNearestNeighbourPictureWithTransparentBars) {
  TempDir dir;
  const auto run = RunTool({"wavemesh", "--size", "200x120", "--gif", dir / "run.gif", "--gif-timing", "exact"});
  ASSERT_EQ(run.status, 0) << run.err;
  const vgacap_test::RecordedRun recorded = vgacap_test::RecordRun("wavemesh", wavemesh::WavemeshProgram, 350);
  ASSERT_EQ(recorded.status, 0);
  // 4:3 in 200 x 120: 160 x 120, 20 columns of bar each side.
  const auto nearest = [](int x, int source, int out) { return int(std::floor((x + 0.5) * source / out)); };
  std::vector<uint64_t> digests;
  for (const vgacap_test::RecordedPicture& shown : recorded.pictures) {
    const platform::OwnedPicture& p = shown.picture;
    // The GIF's bars stay transparent, which the decoder shows as black.
    std::vector<platform::Rgb8> gif(size_t(200) * 120, platform::Rgb8{0, 0, 0});
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x)
        gif[size_t(y) * 200 + size_t(x) + 20] =
            p.palette[p.pixels[size_t(nearest(y, 350, 120)) * 640 + size_t(nearest(x, 640, 160))]];
    digests.push_back(vgacap_test::RgbDigest(gif));
  }
  vgacap_test::ExpectGifMatchesRecording(dir / "run.gif", recorded, digests, true, 200, 120);
}

// The final picture and the frames as RGB PNGs in a larger size: the raw
// grid at 1:1, centred between black bars of 25 rows each.
TEST(ScaledOutputs, FinalAndFramesSitCentredBetweenBlackBars) {
  TempDir dir;
  std::filesystem::create_directory(dir / "frames");
  const auto run = RunTool({"wavemesh", "--aspect", "raw", "--size", "640x400", "--final", dir / "final.png",
                            "--png-dir", dir / "frames"});
  ASSERT_EQ(run.status, 0) << run.err;
  const vgacap_test::RecordedRun recorded = vgacap_test::RecordRun("wavemesh", wavemesh::WavemeshProgram, 350);
  ASSERT_EQ(recorded.status, 0);
  const auto expect_picture = [](const std::string& path, const platform::OwnedPicture& p) {
    const auto png = vgacap_test::ReadRgbPng(path);
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, 640);
    ASSERT_EQ(png->height, 400);
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool bar = y < 25 || y >= 375;
        const platform::Rgb8 expected =
            bar ? platform::Rgb8{0, 0, 0} : p.palette[p.pixels[size_t(y - 25) * 640 + size_t(x)]];
        ASSERT_EQ(png->pixels[size_t(y) * 640 + size_t(x)], expected) << path << " at " << x << "," << y;
      }
  };
  expect_picture(dir / "final.png", *recorded.final_picture);
  for (size_t i = 0; i < recorded.pictures.size(); ++i)
    expect_picture(dir / ("frames/" + vgacap::PngSequence::FrameName(int(i) + 1)), recorded.pictures[i].picture);
  const std::string after_last = vgacap::PngSequence::FrameName(int(recorded.pictures.size()) + 1);
  EXPECT_FALSE(std::filesystem::exists(dir / ("frames/" + after_last)));
}

TEST(ScaledOutputs, ScaleMultipliesTheRawGridAndBlendsNothingAtWholeFactors) {
  TempDir dir;
  const auto run = RunTool({"bobtrail", "--scale", "2", "--aspect", "raw", "--final", dir / "final.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto png = vgacap_test::ReadRgbPng(dir / "final.png");
  ASSERT_TRUE(png);
  ASSERT_EQ(png->width, 640);
  ASSERT_EQ(png->height, 400);
  const vgacap_test::RecordedRun recorded = vgacap_test::RecordRun("bobtrail", bobtrail::BobtrailProgram, 200);
  const platform::OwnedPicture& last = *recorded.final_picture;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(png->pixels[size_t(y) * 640 + size_t(x)], last.palette[last.pixels[size_t(y / 2) * 320 + size_t(x / 2)]])
          << x << "," << y;
}

}  // namespace
