// The command line of vgacap.
//
//   vgacap PROGRAM [--gif FILE] [--webp FILE] [--video FILE] [--png-dir DIR]
//                  [--final FILE] [--trace FILE] [--size WxH | --scale N]
//                  [--aspect 4:3|raw] [--gif-timing browser|exact] [--realtime] [--force]
//   vgacap --help | --version
//
// Options may stand before or after PROGRAM, and take their value either as
// the next argument or after an equals sign (`--gif=run.gif`). Parsing only
// reads the words; whether the files can be written is the session's
// business.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vgacap {

enum class Aspect {
  kFourThree,  // rows repeated so the picture has the 4:3 shape of the monitor
  kRaw,        // one output pixel per display pixel
};

// How the GIF's frame delays are chosen (see gif_timing.h).
enum class GifTiming {
  kBrowser,  // no delay under 2/100 s, so browsers play the true pace
  kExact,    // every picture its own frame
};

// The size of the picture outputs. Without --size or --scale each output has
// its own default (see output_size.h).
struct SizeRequest {
  int width = 0;   // --size WxH; 0 when not given
  int height = 0;
  int scale = 0;   // --scale N; 0 when not given
  bool given() const { return width > 0 || scale > 0; }
};

// The largest width or height of a picture output, either way asked for.
inline constexpr int kMaxOutputSide = 8192;

struct Options {
  std::string program;  // "wavemesh" or "bobtrail"
  std::optional<std::string> gif;
  std::optional<std::string> webp;
  std::optional<std::string> video;  // .mp4, .webm or .mkv
  std::optional<std::string> png_dir;
  std::optional<std::string> final_png;
  std::optional<std::string> trace;  // for each, "-" is standard output
  Aspect aspect = Aspect::kFourThree;
  SizeRequest size;
  GifTiming gif_timing = GifTiming::kBrowser;
  bool realtime = false;
  bool force = false;
};

struct ParseResult {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kUsageError;
  Options options;
  std::string error;  // for kUsageError: what was wrong, one line
};

ParseResult ParseOptions(const std::vector<std::string>& args);

// The usage text for --help and, shortened to its first lines, for errors.
std::string UsageText();
std::string UsageSummary();

}  // namespace vgacap
