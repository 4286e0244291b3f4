// Picture outputs at a size or scale: each must be what the window's sharp
// scaler makes of the picture shown (the GIF, which holds only the display's
// colours, the nearest-neighbour picture), with the 4:3 or raw shape
// letterboxed into the size asked for.
#include <gtest/gtest.h>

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

// Each value carries red in bits 16 to 23, green in 8 to 15 and blue in the low byte; whatever
// sits above them is dropped, so 0xFF102030 becomes {16, 32, 48} and compares equal to a pixel
// read from a PNG.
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
  // Expected values are the output size, the picture's left and top corner, then the picture's own
  // size. A given scale wins over the default: 320 x 3 = 960 although the default is 2. Odd
  // margins round down: 640x350 raw in 64x64 is 35 rows high, and (64 - 35) / 2 gives 14. At 1x1
  // the 4:3 height of 0.75 must still come out as one row, not none.
  const Case cases[] = {
      {640, 350, Aspect::kFourThree, {}, 1, {640, 480, 0, 0, 640, 480}},
      {640, 350, Aspect::kFourThree, {}, 2, {1280, 960, 0, 0, 1280, 960}},
      {320, 200, Aspect::kRaw, {0, 0, 3}, 2, {960, 600, 0, 0, 960, 600}},
      {640, 350, Aspect::kFourThree, {64, 64, 0}, 1, {64, 64, 0, 8, 64, 48}},
      {640, 350, Aspect::kRaw, {64, 64, 0}, 1, {64, 64, 0, 14, 64, 35}},
      {320, 200, Aspect::kFourThree, {1920, 1080, 0}, 2, {1920, 1080, 240, 0, 1440, 1080}},
      {320, 200, Aspect::kFourThree, {1, 1, 0}, 1, {1, 1, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + " scale " +
                 std::to_string(c.size.scale));
    EXPECT_EQ(GeometryFor(c.source_w, c.source_h, c.aspect, c.size, c.default_scale), c.expected);
  }
}

// The icon case, letterboxed, and the PNG frames through one scaler, each
// against a scaler of the test's own drawing the recorded pictures.
TEST(ScaledOutputs, FinalAndFramesAreTheScalersPicturesAndTheGifItsNearestNeighbour) {
  TempDir dir;
  // The folder has to exist before the run, since --png-dir refuses a missing one with status 3.
  std::filesystem::create_directory(dir / "frames");
  // Exact timing matters here: browser timing may merge short pictures, and the GIF is matched
  // below against every recorded picture.
  const auto run = RunTool({"wavemesh", "--size", "200x120", "--final", dir / "final.png", "--png-dir",
                            dir / "frames", "--gif", dir / "run.gif", "--gif-timing", "exact"});
  ASSERT_EQ(run.status, 0) << run.err;
  const vgacap_test::RecordedRun recorded = vgacap_test::RecordRun("wavemesh", wavemesh::WavemeshProgram, 350);
  ASSERT_EQ(recorded.status, 0);
  const OutputGeometry g = GeometryFor(640, 350, Aspect::kFourThree, {200, 120, 0}, 1);
  // 120 rows at 4:3 are 160 columns, leaving (200 - 160) / 2 = 20 on each side. The literal 160
  // and 20 in the loops below rely on this.
  ASSERT_EQ(g, (OutputGeometry{200, 120, 20, 0, 160, 120}));

  const auto final_png = vgacap_test::ReadRgbPng(dir / "final.png");
  ASSERT_TRUE(final_png);
  // Draws the last picture only, so the final PNG is compared with a scaler that has seen no
  // earlier picture.
  vgacap::ScaledPicture alone(g);
  alone.Draw(*recorded.final_picture);
  EXPECT_EQ(final_png->pixels, ToRgb(alone.pixels()));
  EXPECT_EQ(final_png->pixels[0], (platform::Rgb8{0, 0, 0}));  // a bar

  // Reused for all frames in order, so anything a scaler carried over from one picture to the next
  // would show as a mismatch with the final PNG's check or the frames.
  vgacap::ScaledPicture scaler(g);
  std::vector<uint64_t> nearest;
  const std::vector<int> columns = vgacap::NearestSources(640, 160);
  const std::vector<int> rows = vgacap::NearestSources(350, 120);
  for (size_t i = 0; i < recorded.pictures.size(); ++i) {
    const platform::OwnedPicture& p = recorded.pictures[i].picture;
    scaler.Draw(p);
    const auto png = vgacap_test::ReadRgbPng(dir / ("frames/" + vgacap::PngSequence::FrameName(int(i) + 1)));
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, 200);
    ASSERT_EQ(png->pixels, ToRgb(scaler.pixels())) << "frame " << i + 1;
    // The GIF's bars stay transparent, which the decoder shows as black.
    std::vector<platform::Rgb8> gif(size_t(200) * 120, platform::Rgb8{0, 0, 0});
    // The top margin is 0, so y needs no offset; x is moved right past the 20-column bar.
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x)
        gif[size_t(y) * 200 + size_t(x) + 20] =
            p.palette[p.pixels[size_t(rows[size_t(y)]) * 640 + size_t(columns[size_t(x)])]];
    nearest.push_back(vgacap_test::RgbDigest(gif));
  }
  // Frame names count from 1, so size + 1 is the first name that must not exist.
  EXPECT_FALSE(std::filesystem::exists(dir / ("frames/" + vgacap::PngSequence::FrameName(int(recorded.pictures.size()) + 1))));
  vgacap_test::ExpectGifMatchesRecording(dir / "run.gif", recorded, nearest, true, 200, 120);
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
  // Each source pixel must fill a 2x2 block with its exact palette colour: output (5, 3) reads
  // source (2, 1), index 1 * 320 + 2 = 322. A blended edge would fail the equality.
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(png->pixels[size_t(y) * 640 + size_t(x)], last.palette[last.pixels[size_t(y / 2) * 320 + size_t(x / 2)]])
          << x << "," << y;
}

}  // namespace
