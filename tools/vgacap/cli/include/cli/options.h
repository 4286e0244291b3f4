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

#include "encoders/encoder_settings.h"

namespace vgacap {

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
