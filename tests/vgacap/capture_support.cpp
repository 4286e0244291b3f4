/*
 * Runs the capture tool inside the test process, decodes the PNG and GIF files it leaves, and
 * records the same program through a recorder display to compare them with. RecordRun turns each
 * distinct picture into a digest with the refreshes it spans; DecodeGif rebuilds the canvas frame
 * by frame and hands it to a callback. ExpectGifMatchesRecording joins the two, matching digests
 * and end times in hundredths of a second. Both sides hash through RgbDigest, so they must hold
 * pixels in the same order and type.
 */
#include "tests/vgacap/capture_support.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "displays/recorder/recorder.h"
#include "machine/clock.h"
#include "machine/machine.h"
#include "machine/refresh.h"
#include "vgacap_main.h"

namespace vgacap_test {

// The hash passed in is the starting state, so a result can be fed back to continue over more
// bytes. Bytes are read as unsigned char because a negative char would sign-extend and flip the
// upper bits too.
uint64_t Fnv1a64(std::string_view bytes, uint64_t hash) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vgacap-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
  // Directory iteration has no defined order; sorting lets tests compare the list directly.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

std::string Slurp(std::FILE* f) {
  // The position stands at the end after writing, and a stream must be repositioned between
  // writing and reading.
  std::rewind(f);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ToolRun run;
  run.status = vgacap::VgacapMain(args, out, err);
  std::fflush(out);
  std::fflush(err);
  // Temporary files vanish when closed, so both are read back first.
  run.out = Slurp(out);
  run.err = Slurp(err);
  std::fclose(out);
  std::fclose(err);
  return run;
}

// A file that cannot be opened gives an empty string, with no failure reported here.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<IndexedImage> ReadIndexedPng(const std::string& path) {
  const std::string file = ReadFile(path);
  std::optional<IndexedImage> image = testing_support::DecodeIndexedPng(std::vector<uint8_t>(file.begin(), file.end()));
  if (!image) ADD_FAILURE() << path << " is not a readable indexed-colour PNG";
  return image;
}

std::optional<RgbImage> ReadRgbPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // The format is checked before decoding because the buffer below has one RGB element per pixel;
  // a file with alpha, grey or 16-bit samples is refused.
  if (!png_image_begin_read_from_file(&image, path.c_str()) || image.format != PNG_FORMAT_RGB) {
    ADD_FAILURE() << path << " is not an RGB PNG";
    png_image_free(&image);
    return std::nullopt;
  }
  RgbImage rgb;
  rgb.width = int(image.width);
  rgb.height = int(image.height);
  rgb.pixels.resize(size_t(rgb.width) * size_t(rgb.height));
  // A row stride of 0 means tightly packed rows. This call releases libpng's state whether or not
  // it succeeds, so no path after it does.
  if (!png_image_finish_read(&image, nullptr, rgb.pixels.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode " << path;
    return std::nullopt;
  }
  return rgb;
}

GifSummary DecodeGif(const std::string& path,
                     const std::function<void(int frame, const std::vector<platform::Rgb8>& canvas)>& on_frame) {
  GifSummary summary;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) {
    ADD_FAILURE() << "giflib cannot open " << path << ": " << GifErrorString(error);
    return summary;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "giflib cannot decode " << path << ": " << GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return summary;
  }
  summary.width = gif->SWidth;
  summary.height = gif->SHeight;
  summary.frames = gif->ImageCount;
  std::vector<platform::Rgb8> canvas(size_t(gif->SWidth) * size_t(gif->SHeight), platform::Rgb8{0, 0, 0});
  summary.ok = true;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    // A frame without a control block thus has delay 0 and no transparent index, since -1 equals
    // no pixel value.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    summary.total_cs += control.DelayTime;
    summary.delays_cs.push_back(control.DelayTime);
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& d = image.ImageDesc;
    // Only frames that stay in place are accepted, because the canvas is carried unchanged into
    // the next frame.
    if (!map || d.Left + d.Width > gif->SWidth || d.Top + d.Height > gif->SHeight ||
        (control.DisposalMode != DISPOSE_DO_NOT && control.DisposalMode != DISPOSAL_UNSPECIFIED)) {
      ADD_FAILURE() << "frame " << i << " does not fit the canvas or is disposed";
      summary.ok = false;
      break;
    }
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
        // A transparent pixel keeps what earlier frames left there.
        if (index == control.TransparentColor) continue;
        if (index >= map->ColorCount) {
          ADD_FAILURE() << "frame " << i << " uses index " << index << " beyond its table";
          summary.ok = false;
          continue;
        }
        const GifColorType c = map->Colors[index];
        canvas[size_t(d.Top + y) * size_t(gif->SWidth) + size_t(d.Left + x)] = {c.Red, c.Green, c.Blue};
      }
    on_frame(i, canvas);
  }
  DGifCloseFile(gif, &error);
  return summary;
}

// Hashes the pixels as one run of bytes, so width and height do not enter the digest and need
// their own check.
uint64_t RgbDigest(const std::vector<platform::Rgb8>& rgb) {
  return Fnv1a64(std::string_view(reinterpret_cast<const char*>(rgb.data()), rgb.size() * sizeof(platform::Rgb8)));
}

// Time from the start of the first picture to the end of picture i. It needs end_refresh already
// filled in.
int64_t ShownUpToNs(const RecordedRun& run, size_t i) {
  return platform::RetraceStartNs(run.pictures[i].end_refresh) -
         platform::RetraceStartNs(run.pictures.front().first_refresh);
}

std::vector<uint64_t> RecordedDigests(const RecordedRun& run) {
  std::vector<uint64_t> digests;
  for (const RecordedPicture& p : run.pictures) digests.push_back(p.rgb_digest);
  return digests;
}

void ExpectGifMatchesRecording(const std::string& path, const RecordedRun& recorded,
                               const std::vector<uint64_t>& digests, bool exact_timing, int expected_width,
                               int expected_height) {
  std::vector<uint64_t> shown;
  const GifSummary gif = DecodeGif(path, [&](int, const std::vector<platform::Rgb8>& canvas) {
    shown.push_back(RgbDigest(canvas));
  });
  ASSERT_TRUE(gif.ok);
  EXPECT_EQ(gif.width, expected_width);
  EXPECT_EQ(gif.height, expected_height);
  const size_t pictures = recorded.pictures.size();
  // Guards the index below, where pictures - 1 would wrap around at zero.
  ASSERT_GT(pictures, 0u);
  ASSERT_EQ(digests.size(), pictures);
  EXPECT_EQ(gif.total_cs, RoundedCs(ShownUpToNs(recorded, pictures - 1)));
  if (exact_timing) {
    ASSERT_EQ(shown.size(), pictures);
    int64_t before = 0;
    for (size_t i = 0; i < pictures; ++i) {
      // Delays are differences of rounded ends, so rounding errors never add up: ends of 1, 3 and
      // 4 require delays of 1, 2 and 1.
      const int64_t end = RoundedCs(ShownUpToNs(recorded, i));
      ASSERT_EQ(shown[i], digests[i]) << "frame " << i;
      ASSERT_EQ(gif.delays_cs[i], end - before) << "frame " << i;
      before = end;
    }
    return;
  }
  size_t j = 0;  // the recorded picture the frame is to be found from
  int64_t end_cs = 0;
  // Frames may skip short pictures but must end where one ends. With rounded ends 1, 3, 3, 5 and
  // delays 3, 2, the first frame passes picture 0, meets 1 and settles on 2; the second meets 3,
  // leaving j at 4, the picture count.
  for (size_t k = 0; k < shown.size(); ++k) {
    ASSERT_GE(gif.delays_cs[k], 2) << "frame " << k;
    end_cs += gif.delays_cs[k];
    while (j < pictures && RoundedCs(ShownUpToNs(recorded, j)) < end_cs) ++j;
    ASSERT_LT(j, pictures) << "frame " << k << " ends after the run";
    ASSERT_EQ(RoundedCs(ShownUpToNs(recorded, j)), end_cs) << "frame " << k << " ends between pictures";
    // Pictures that end on the same hundredth: the frame shows the last.
    while (j + 1 < pictures && RoundedCs(ShownUpToNs(recorded, j + 1)) == end_cs) ++j;
    ASSERT_EQ(shown[k], digests[j]) << "frame " << k << ", picture " << j;
    ++j;
  }
  EXPECT_EQ(j, pictures) << "the last frame is not the last picture";
}

RecordedRun RecordRun(const char* name, platform::ProgramEntry entry, int output_rows) {
  RecordedRun run;
  std::optional<platform::OwnedPicture> previous;
  std::vector<platform::Rgb8> rgb;
  const auto on_present = [&](const platform::Picture& p, int64_t refresh) {
    platform::OwnedPicture now = platform::OwnedPicture::From(p);
    // A repeat adds no entry; the earlier picture's span simply runs on until something differs.
    if (previous && previous->pixels == now.pixels && previous->palette == now.palette) return;
    if (!run.pictures.empty()) run.pictures.back().end_refresh = refresh;
    rgb.resize(size_t(p.width) * size_t(output_rows));
    for (int y = 0; y < output_rows; ++y) {
      // Samples at the middle of each output row. From 200 rows to 240, rows 0 to 3 take source
      // rows 0, 1, 2, 2; with equal heights each row takes itself.
      const int source = int((int64_t(2 * y + 1) * p.height) / (2 * int64_t(output_rows)));
      for (int x = 0; x < p.width; ++x)
        rgb[size_t(y) * size_t(p.width) + size_t(x)] = now.palette[now.pixels[size_t(source) * size_t(p.width) + size_t(x)]];
    }
    // The end stays -1 until the next distinct picture or the close sets it. The picture is copied
    // here, before the move below empties it.
    run.pictures.push_back({RgbDigest(rgb), refresh, -1, now});
    previous = std::move(now);
  };
  const auto on_close = [&](const platform::Picture& last, int64_t refresh) {
    if (!run.pictures.empty()) run.pictures.back().end_refresh = refresh;
    run.final_picture = platform::OwnedPicture::From(last);
  };
  // Declared before the machine because the configuration keeps a pointer to it.
  platform::VirtualClock clock;
  platform::MachineConfig config;
  config.program_name = name;
  config.clock = &clock;
  config.open_display = platform::RecorderOpener(on_present, on_close);
  config.console_out = [](std::string_view) {};
  {
    // The inner block destroys the machine before run is returned, while everything the callbacks
    // capture by reference still exists.
    platform::Machine machine(std::move(config));
    run.status = platform::RunOnMachine(machine, entry);
  }
  return run;
}

}  // namespace vgacap_test
