/*
 * Turns the words of the command line into a checked request, or into one line saying what is
 * wrong. ParseOptions works in three passes: ReadWords puts each word in its place, ApplyPending
 * converts the values that need parsing, and CheckRequest tests the whole against the chosen
 * program. The order matters, as each pass relies on the one before having succeeded, and the
 * first problem found is the only one reported. The helpers hand back an empty string, or true,
 * for success, and ParseOptions alone makes the final result.
 */
#include "cli/options.h"

#include <charconv>
#include <filesystem>
#include <string_view>

#include "cli/cut_time.h"
#include "encoders/output_size.h"
#include "encoders/video_format.h"
#include "host/demo_programs.h"
#include "outputs/quoted_name.h"

namespace vgacap {
namespace {

// Options that take a value, and where the value goes.
std::optional<std::string>* ValueSlot(Options& o, std::string_view name) {
  // These values are kept as written, so the slot is a field of Options itself. The pointer is
  // into `o` and lasts only as long as it does.
  if (name == "--gif") return &o.gif;
  if (name == "--webp") return &o.webp;
  if (name == "--video") return &o.video;
  if (name == "--png-dir") return &o.png_dir;
  if (name == "--final") return &o.final_png;
  if (name == "--trace") return &o.trace;
  return nullptr;
}

// Starts from a fresh result, so options read before the failure are not passed on with the error.
ParseResult Error(std::string message) {
  ParseResult r;
  r.action = ParseResult::Action::kUsageError;
  r.error = std::move(message);
  return r;
}

// A whole number from 1 to kMaxOutputSide, digits only.
std::optional<int> ParseSide(std::string_view text) {
  int value = 0;
  // Five digits at most always fit an int. Leading zeros count too, so "000640" is refused for its
  // length.
  if (text.empty() || text.size() > 5) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use and still reports success, so `end` must
  // be compared as well: "480x2" would otherwise pass as 480. A minus sign does parse, and falls
  // to the range check below.
  if (error != std::errc() || end != text.data() + text.size() || text[0] == '+') return std::nullopt;
  if (value < 1 || value > kMaxOutputSide) return std::nullopt;
  return value;
}

// Options whose value is checked once the line is read.
struct Pending {
  // Kept as text so that a repeated option is noticed in the same way as for the slots in Options,
  // where a converted value could not be told from a default.
  std::optional<std::string> aspect, size, scale, gif_timing, from, to;
  std::optional<std::string>* Slot(std::string_view name) {
    if (name == "--aspect") return &aspect;
    if (name == "--size") return &size;
    if (name == "--scale") return &scale;
    if (name == "--gif-timing") return &gif_timing;
    if (name == "--from") return &from;
    if (name == "--to") return &to;
    return nullptr;
  }
};

// Changes ASCII letters only, whatever the locale, and keeps the length, so a position found in
// the result is also valid in the original text.
std::string Lower(std::string text) {
  for (char& c : text) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// An option with a value, `--name VALUE` or `--name=VALUE`, at args[i]; the
// value goes in its slot, and `i` moves past it. False, with `error` set,
// when the option is unknown, has no value or was given before.
bool ReadValue(const std::vector<std::string>& args, size_t& i, Options& o, Pending& pending, std::string& error) {
  const std::string& arg = args[i];
  // Only the first equals sign separates, so "--gif=a=b.gif" names the file "a=b.gif". Without
  // one, substr takes the whole word as the name.
  const size_t equals = arg.find('=');
  const std::string name = arg.substr(0, equals);
  std::optional<std::string>* slot = ValueSlot(o, name);
  // The two tables share no name, so the order of the lookups does not matter. A flag with a
  // value, such as "--force=1", is in neither and ends as an unknown option.
  if (!slot) slot = pending.Slot(name);
  if (!slot) {
    error = "unknown option " + Quoted(arg);
    return false;
  }
  std::string value;
  if (equals != std::string::npos) {
    value = arg.substr(equals + 1);
  } else if (i + 1 < args.size()) {
    // The next word is taken whatever it looks like, which is what lets "--gif -" mean standard
    // output. `arg` still refers to the option's own word after `i` has moved.
    value = args[++i];
  }
  // Covers "--gif=", an empty next word, and an option that ends the line. A filled slot therefore
  // never holds an empty string.
  if (value.empty()) {
    error = "option " + Quoted(name) + " needs a value";
    return false;
  }
  if (*slot) {
    error = "option " + Quoted(name) + " given twice";
    return false;
  }
  *slot = value;
  return true;
}

// The words of the line: the program, flags, and each option's value in
// its slot. False, with `error` set, at the first word that cannot be read.
bool ReadWords(const std::vector<std::string>& args, ParseResult& result, Pending& pending, bool& program_seen) {
  Options& o = result.options;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The test for an empty word must come before arg[0] is looked at. A lone "-" counts as a
    // program name here, since as an output it is consumed by ReadValue and does not reach this
    // test.
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      if (program_seen) {
        result.error = "one program only, got " + Quoted(o.program) + " and " + Quoted(arg);
        return false;
      }
      o.program = arg;
      // A separate flag is needed because an empty word also counts as the program, so o.program
      // being empty does not show that none was given.
      program_seen = true;
      continue;
    }
    if (arg == "--") {
      // Later words are all taken as the program, even with a leading dash; a second "--" would be
      // one too.
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      // Ends the reading at once: words after --help are not looked at, though an error in a word
      // before it has already been returned.
      result.action = ParseResult::Action::kHelp;
      return true;
    } else if (arg == "--version") {
      result.action = ParseResult::Action::kVersion;
      return true;
    } else if (arg == "--realtime") {
      o.realtime = true;
    } else if (arg == "--force") {
      o.force = true;
    } else if (!ReadValue(args, i, o, pending, result.error)) {
      return false;
    }
  }
  return true;
}

// The values checked once the whole line is read, into `o`; empty, or what
// is wrong.
std::string ApplyPending(const Pending& pending, Options& o) {
  // An option that was not given leaves the default in Options untouched. The names are matched
  // exactly, so "RAW" is refused.
  if (const auto& aspect = pending.aspect) {
    if (*aspect == "4:3") {
      o.aspect = Aspect::kFourThree;
    } else if (*aspect == "raw") {
      o.aspect = Aspect::kRaw;
    } else {
      return "--aspect takes 4:3 or raw, not " + Quoted(*aspect);
    }
  }
  if (const auto& timing = pending.gif_timing) {
    if (*timing == "browser") {
      o.gif_timing = GifTiming::kBrowser;
    } else if (*timing == "exact") {
      o.gif_timing = GifTiming::kExact;
    } else {
      return "--gif-timing takes browser or exact, not " + Quoted(*timing);
    }
  }
  if (std::string why = ReadCut(pending.from, pending.to, o.from_ns, o.to_ns); !why.empty()) return why;
  if (pending.size && pending.scale) return "give --size or --scale, not both";
  if (const auto& size = pending.size) {
    // Lower is used only to find the separator, so "640X480" works like "640x480": x is 3, and the
    // sides are "640" and "480". With a second x the height fails in ParseSide.
    const size_t x = Lower(*size).find('x');
    const auto w = x == std::string::npos ? std::nullopt : ParseSide(std::string_view(*size).substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : ParseSide(std::string_view(*size).substr(x + 1));
    if (!w || !h) {
      return "--size takes WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxOutputSide) + ", not " + Quoted(*size);
    }
    o.size.width = *w;
    o.size.height = *h;
  }
  if (const auto& scale = pending.scale) {
    const auto n = ParseSide(*scale);
    if (!n) return "--scale takes a whole number from 1, not " + Quoted(*scale);
    o.size.scale = *n;
  }
  return {};
}

// What is wrong with `path` as a video's name, or empty. The format comes
// from the extension, and the file is gone back into at the end, so a
// name must be a file's with one of the three extensions.
std::string VideoNameProblem(const std::string& path) {
  // The tests go from the plainest case to the most general, so that each message fits: standard
  // output, a good name, a folder, a hidden name, and last any other ending.
  if (path == "-") {
    return "--video needs a file name ending in .mp4, .webm or .mkv, not standard output: a video file is "
           "finished by going back into it";
  }
  if (VideoFormatFor(path)) return {};
  const std::string name = std::filesystem::path(path).filename().string();
  // A path ending in a slash, such as "out/", has an empty filename.
  if (name.empty() || name == "." || name == "..") return "--video " + Quoted(path) + " names a folder, not a file";
  // A name such as ".mp4" has no extension in std::filesystem, the whole of it being the stem. If
  // a letter in front makes it acceptable, the missing stem was the trouble, and the message
  // suggests "run.mp4".
  if (VideoFormatFor("x" + name)) {
    return "--video " + Quoted(path) + ": " + Quoted(name) +
           " is a hidden name without an extension; give the file a name before it, as in 'run" + name + "'";
  }
  return "--video " + Quoted(path) + ": the name must end in .mp4, .webm or .mkv";
}

// What the whole line asks for, checked against the program it runs:
// empty, or what is wrong.
std::string CheckRequest(const Options& o, const platform::DemoProgram& program) {
  // A folder of frames cannot go to standard output; a folder named "-" is
  // spelled "./-".
  if (o.png_dir && *o.png_dir == "-") return "--png-dir needs a folder, not standard output ('-')";
  if (!o.gif && !o.webp && !o.video && !o.png_dir && !o.final_png && !o.trace) {
    return "no output asked for: give at least one of --gif, --webp, --video, --png-dir, --final, --trace";
  }
  if (o.trace && (o.from_ns || o.to_ns)) {
    return "--trace cannot be cut, as its lines carry no time: leave out --from and --to, or --trace";
  }
  if (o.video) {
    if (std::string why = VideoNameProblem(*o.video); !why.empty()) return why;
  }
  // Every size an output of this run would get, so that a scale too large
  // is found now rather than when the picture first appears.
  if (o.size.scale > 0) {
    // With the figures in the usage text, wavemesh is 640x480 at 4:3, so --scale 12 gives
    // 7680x5760 and passes, while 13 gives 8320x6240 and exceeds 8192.
    const OutputGeometry g = GeometryFor(program.width, program.height, o.aspect, o.size, 1);
    if (g.width > kMaxOutputSide || g.height > kMaxOutputSide) {
      return "--scale " + std::to_string(o.size.scale) + " makes " + std::string(program.name) + " " +
             std::to_string(g.width) + "x" + std::to_string(g.height) + ", more than " +
             std::to_string(kMaxOutputSide) + " on a side";
    }
  }
  if (o.video) {
    // Runs whether or not a size was asked for, with the default scale of this kind of video in
    // place of 1. The name has passed VideoNameProblem by now, so its format is known.
    const OutputGeometry g = GeometryFor(program.width, program.height, o.aspect, o.size, VideoDefaultScale(*o.video));
    if (std::string why = VideoSizeProblem(*o.video, g.width, g.height); !why.empty()) return why;
  }
  return {};
}

}  // namespace

// The action stays kUsageError until the last step, so kRun is returned only for a line that has
// passed every check.
ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Pending pending;
  bool program_seen = false;
  if (!ReadWords(args, result, pending, program_seen)) return Error(result.error);
  // Help and version leave before the later checks, so they need neither a program nor an output.
  if (result.action == ParseResult::Action::kHelp || result.action == ParseResult::Action::kVersion) return result;
  Options& o = result.options;
  // Comes before the test for a program, so a bad value is reported first when both are wrong.
  if (std::string why = ApplyPending(pending, o); !why.empty()) return Error(why);
  if (!program_seen) return Error("no PROGRAM given");
  const platform::DemoProgram* program = platform::FindDemoProgram(o.program);
  if (!program) {
    return Error("unknown program " + Quoted(o.program) + " (known: " + platform::DemoProgramNames() + ")");
  }
  if (std::string why = CheckRequest(o, *program); !why.empty()) return Error(why);
  result.action = ParseResult::Action::kRun;
  return result;
}

// Also forms the head of UsageText, so a new option has to be added here as well as described
// there.
std::string UsageSummary() {
  return "usage: vgacap PROGRAM [--gif FILE] [--webp FILE] [--video FILE] [--png-dir DIR]\n"
         "              [--final FILE] [--trace FILE] [--size WxH | --scale N]\n"
         "              [--aspect 4:3|raw] [--gif-timing browser|exact]\n"
         "              [--from T] [--to T]\n"
         "              [--realtime] [--force]\n"
         "       vgacap --help | --version\n";
}

// The limit 8192, the default sizes and the program names are written out here, while the error
// messages take theirs from the code, so a change to those values needs one in this text too.
std::string UsageText() {
  return UsageSummary() +
         "\n"
         "Runs a demo (wavemesh or bobtrail) with no window and records what it shows.\n"
         "The run goes on a virtual clock, as fast as the machine allows but timed as on\n"
         "the original 70.086 Hz display; --realtime runs it on the wall clock instead.\n"
         "\n"
         "Outputs (at least one):\n"
         "  --gif FILE      animated GIF of every picture shown, each held as long as\n"
         "                  it was on screen\n"
         "  --webp FILE     animated WebP, lossless, each picture held for its true time\n"
         "                  to the millisecond: plays at the true pace in browsers\n"
         "  --video FILE    video, its kind from the name: .mp4 (H.264, for browsers,\n"
         "                  phones and video sites), .webm (VP9), .mkv (FFV1, lossless);\n"
         "                  each picture stamped with the retrace it appeared at\n"
         "  --png-dir DIR   one PNG per picture shown, frame-00001.png ..., in an\n"
         "                  existing folder: indexed colour, raw pixels\n"
         "  --final FILE    PNG of the picture on screen when the program left graphics\n"
         "                  mode: indexed colour, raw pixels\n"
         "  --trace FILE    the program's calls into the platform, one a line\n"
         "\n"
         "FILE may be '-' for standard output (one output at most), a new or regular\n"
         "file (written whole, then renamed into place, keeping the permissions of the\n"
         "file it replaces), a character device or a FIFO (written directly; a device\n"
         "other than /dev/null only with --force); a symbolic link is followed. A name\n"
         "that reaches a closed or read-only standard stream (/dev/stdout, /dev/fd/N) is\n"
         "refused. A video needs a file from its start: not a pipe, nor a standard\n"
         "output opened with >>, at an offset or onto old contents. Frames in --png-dir\n"
         "never follow a link under a frame's name: the link is replaced.\n"
         "\n"
         "Size of the picture outputs:\n"
         "  (neither)       GIF and WebP 640x480 for wavemesh, 320x240 for bobtrail\n"
         "                  (4:3); .mp4 and .webm twice that, so that 4:2:0 colour\n"
         "                  keeps one-pixel lines' colour; .mkv 1x; PNGs the display's\n"
         "                  own indexed pixels\n"
         "  --size WxH      every picture output exactly W x H (1 to 8192 each), scaled\n"
         "                  sharply as in the window, the picture's shape centred with\n"
         "                  black bars; PNGs become RGB. The GIF is scaled by nearest\n"
         "                  neighbour (it holds only the display's colours), its bars\n"
         "                  transparent\n"
         "  --scale N       every picture output N times its 4:3 (or raw) size\n"
         "  --aspect 4:3    the picture has the 4:3 shape of the screen (default):\n"
         "                  640x350 shows as 640x480, 320x200 as 320x240\n"
         "  --aspect raw    one square pixel per display pixel\n"
         "\n"
         "GIF timing (a GIF delay is whole hundredths of a second):\n"
         "  --gif-timing browser  (default) no delay under 2/100 s: browsers show shorter\n"
         "                  delays as 1/10 s, so a 70 Hz run would crawl. Pictures shown\n"
         "                  for less are left out, their time given to the next; the\n"
         "                  length stays exact. Pick this for anything shared or viewed\n"
         "                  in a browser.\n"
         "  --gif-timing exact    every picture its own frame (delays of 1/100 s): for\n"
         "                  players that honour them, or to step through every picture.\n"
         "\n"
         "Cuts (every picture output; not --trace, whose lines carry no time):\n"
         "  --from T        start at T: a picture already on screen then is the first\n"
         "                  frame, shown from T; the outputs are timed from there\n"
         "  --to T          end at T: the last frame ends there, or where the run\n"
         "                  ends; --final is the picture on screen at T\n"
         "  T is the time since the program started, on the run's own clock (the\n"
         "  opening pause included): seconds (12, 3.25) or minutes and seconds\n"
         "  (1:02.5). --from must come before --to and before the run's end.\n"
         "\n"
         "Other options:\n"
         "  --realtime      run on the wall clock\n"
         "  --force         replace output files that exist, write to character devices\n"
         "  --help, --version\n"
         "\n"
         "Exit status: 0 every output written; 1 out of memory, or a WebP or video\n"
         "encoder would need more memory than is free (checked before the run); 2 bad\n"
         "command line, two outputs into one file or into standard output, a cut that\n"
         "holds no picture; 3 an output cannot be written where asked (checked before\n"
         "the run); 4 writing an output failed; 130 or 143 the run was interrupted;\n"
         "otherwise the program's own failure status.\n"
         "Nothing is left behind unless it is complete.\n";
}

}  // namespace vgacap
