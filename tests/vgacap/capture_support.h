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

struct IndexedImage {
  int width = 0;
  int height = 0;
  int bit_depth = 0;
  std::vector<uint8_t> pixels;  // one index a pixel
  std::vector<platform::Rgb8> palette;
};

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
};
struct RecordedRun {
  int status = -1;
  std::vector<RecordedPicture> pictures;
  std::optional<platform::OwnedPicture> final_picture;
};
RecordedRun RecordRun(const char* name, platform::ProgramEntry entry, int output_rows);

// The digest of an RGB image, as RecordRun and the GIF check compute it.
uint64_t RgbDigest(const std::vector<platform::Rgb8>& rgb);

}  // namespace vgacap_test
