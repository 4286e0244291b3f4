// Helpers for the vgacap tests: run the tool in-process, read back what it
// wrote (PNG through libpng, GIF through giflib), and record a run directly
// from the recorder to compare against.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/display.h"
#include "machine/palette.h"
#include "machine/program.h"
#include "tests/support/indexed_png_reader.h"

namespace vgacap_test {

uint64_t Fnv1a64(std::string_view bytes, uint64_t hash = 14695981039346656037ull);

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  std::vector<std::string> Names() const;  // sorted, hidden files included

 private:
  std::string path_;
};

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

ToolRun RunTool(const std::vector<std::string>& args);

std::string ReadFile(const std::string& path);

using testing_support::IndexedImage;

// Fails the current test (and returns nothing) when the file is no indexed
// PNG.
std::optional<IndexedImage> ReadIndexedPng(const std::string& path);

// Decodes a GIF with giflib and composes its frames as a viewer does;
// `on_frame` sees the whole canvas (RGB, row-major) after each frame.
struct GifSummary {
  bool ok = false;
  int width = 0;
  int height = 0;
  int frames = 0;
  int64_t total_cs = 0;
  std::vector<int> delays_cs;  // each frame's, in order
};
GifSummary DecodeGif(const std::string& path,
                     const std::function<void(int frame, const std::vector<platform::Rgb8>& canvas)>& on_frame);

// What the recorder saw in a whole run on the virtual clock: every change
// of picture, as the digest of its RGB image with rows repeated to
// `output_rows` rows, and the retraces it covered.
struct RecordedPicture {
  uint64_t rgb_digest;
  int64_t first_refresh;
  int64_t end_refresh;
  platform::OwnedPicture picture;
};
struct RecordedRun {
  int status = -1;
  std::vector<RecordedPicture> pictures;
  std::optional<platform::OwnedPicture> final_picture;
};
RecordedRun RecordRun(const char* name, platform::ProgramEntry entry, int output_rows);

// The digest of an RGB image, as RecordRun and the GIF check compute it.
uint64_t RgbDigest(const std::vector<platform::Rgb8>& rgb);

// The time from the start of the first picture to the end of picture `i`,
// in ns, and as a GIF's running total rounds it, in hundredths.
int64_t ShownUpToNs(const RecordedRun& run, size_t i);
inline int64_t RoundedCs(int64_t ns) { return (ns + 5'000'000) / 10'000'000; }

// Decodes the GIF at `path` and checks it frame by frame against the
// recording, `digests` being the RGB digest each recorded picture should
// show as (one a picture): with exact timing every picture is a frame whose delay is the
// step of the rounded running total; with browser timing no delay is under
// 2, every frame is a recorded picture, in order, ending where that picture
// ended on the rounded time line, and the last frame is the last picture.
void ExpectGifMatchesRecording(const std::string& path, const RecordedRun& recorded,
                               const std::vector<uint64_t>& digests, bool exact_timing, int expected_width,
                               int expected_height);
// The digests of the recorded pictures as RecordRun made them.
std::vector<uint64_t> RecordedDigests(const RecordedRun& run);

// An RGB PNG (a scaled output); fails the test and returns nothing otherwise.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<platform::Rgb8> pixels;
};
std::optional<RgbImage> ReadRgbPng(const std::string& path);

}  // namespace vgacap_test
