/*
 * Turns the argument words into a ParseResult, which is either a run with its options, a request
 * for help or the version, or a one-line usage error. ParseOptions makes one pass over the words,
 * writing into the options as it goes, and then checks what can only be judged once all are read:
 * the aspect, the program and the outputs. The first problem met ends the parse. Nothing here
 * touches the file system, and the usage texts are plain strings for the caller to print.
 */
#include "tools/vgacap/options.h"

#include <string_view>

#include "tools/vgacap/programs.h"
#include "tools/vgacap/quoted_name.h"

namespace vgacap {
namespace {

// Options that take a value, and where the value goes.
std::optional<std::string>* ValueSlot(Options& o, std::string_view name) {
  // The pointer reaches into `o`, so the caller can both test whether the option was given before
  // and store its value. Null means the name takes no file or folder; --aspect is among those and
  // is handled by the caller.
  if (name == "--gif") return &o.gif;
  if (name == "--png-dir") return &o.png_dir;
  if (name == "--final") return &o.final_png;
  if (name == "--trace") return &o.trace;
  return nullptr;
}

// Starts from a fresh ParseResult, so options read before the error are dropped and do not reach
// the caller.
ParseResult Error(std::string message) {
  ParseResult r;
  r.action = ParseResult::Action::kUsageError;
  r.error = std::move(message);
  return r;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  bool program_seen = false;
  bool options_ended = false;
  // Kept as text and judged after the loop, so the last --aspect wins: `--aspect 5:3 --aspect raw`
  // is accepted as raw.
  std::optional<std::string> aspect;

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty word count as a program name, not as an option. program_seen is
    // separate from the name so that an empty one is reported as unknown rather than as not given.
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      if (program_seen) return Error("one program only, got " + Quoted(o.program) + " and " + Quoted(arg));
      o.program = arg;
      program_seen = true;
      continue;
    }
    // Only the first "--" gets here; after it a second one is taken as the program name.
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // Returns at once, so words after it are not looked at, while an error in a word before it has
    // already been returned.
    if (arg == "--help" || arg == "-h") {
      result.action = ParseResult::Action::kHelp;
      return result;
    }
    if (arg == "--version") {
      result.action = ParseResult::Action::kVersion;
      return result;
    }
    // Flags are compared as whole words, so `--force=1` matches none of them and ends below as an
    // unknown option.
    if (arg == "--realtime") {
      o.realtime = true;
      continue;
    }
    if (arg == "--force") {
      o.force = true;
      continue;
    }

    // Splits at the first equals sign: `--gif=a=b` gives the name --gif and the value "a=b".
    // Without one, find returns npos and substr takes the whole word.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    std::optional<std::string>* slot = ValueSlot(o, name);
    if (!slot && name != "--aspect") return Error("unknown option " + Quoted(arg));
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else {
      if (i + 1 >= args.size()) return Error("option " + Quoted(name) + " needs a value");
      // The next word is taken whatever it looks like, so `--gif -` reaches standard output and
      // `--gif --force` names a file "--force". Advancing i keeps the loop from reading the value
      // again as an argument.
      value = args[++i];
    }
    if (value.empty()) return Error("option " + Quoted(name) + " needs a value");
    // Has to leave the loop body here: slot is null for --aspect and is dereferenced just below.
    if (name == "--aspect") {
      aspect = value;
      continue;
    }
    if (*slot) return Error("option " + Quoted(name) + " given twice");
    *slot = value;
  }

  if (aspect) {
    if (*aspect == "4:3") {
      o.aspect = Aspect::kFourThree;
    } else if (*aspect == "raw") {
      o.aspect = Aspect::kRaw;
    } else {
      return Error("--aspect takes 4:3 or raw, not " + Quoted(*aspect));
    }
  }
  if (!program_seen) return Error("no PROGRAM given");
  if (!FindProgram(o.program)) {
    return Error("unknown program " + Quoted(o.program) + " (known: " + std::string(ProgramNames()) + ")");
  }
  // A folder of frames cannot go to standard output; a folder named "-" is
  // spelled "./-".
  if (o.png_dir && *o.png_dir == "-") return Error("--png-dir needs a folder, not standard output ('-')");
  // Reached only with a known program, so a mistyped name is reported before missing outputs.
  if (!o.gif && !o.png_dir && !o.final_png && !o.trace) {
    return Error("no output asked for: give at least one of --gif, --png-dir, --final, --trace");
  }
  result.action = ParseResult::Action::kRun;
  return result;
}

std::string UsageSummary() {
  return "usage: vgacap PROGRAM [--gif FILE] [--png-dir DIR] [--final FILE] [--trace FILE]\n"
         "              [--aspect 4:3|raw] [--realtime] [--force]\n"
         "       vgacap --help | --version\n";
}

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
         "  --png-dir DIR   one indexed-colour PNG per picture shown, frame-00001.png ...,\n"
         "                  raw pixels, in an existing folder\n"
         "  --final FILE    indexed-colour PNG of the picture on screen when the program\n"
         "                  left graphics mode, raw pixels\n"
         "  --trace FILE    the program's calls into the platform, one a line\n"
         "\n"
         "FILE may be '-' for standard output (one output at most), a new or regular\n"
         "file (written whole, then renamed into place), a character device or a FIFO\n"
         "(written directly); a symbolic link is followed.\n"
         "\n"
         "Other options:\n"
         "  --aspect 4:3    GIF rows repeated to the 4:3 shape of the screen (default):\n"
         "                  640x350 becomes 640x480, 320x200 becomes 320x240\n"
         "  --aspect raw    GIF with one pixel per display pixel\n"
         "  --realtime      run on the wall clock\n"
         "  --force         replace output files that exist\n"
         "  --help, --version\n"
         "\n"
         "Exit status: 0 every output written; 1 out of memory; 2 bad command line, two\n"
         "outputs into one file or into standard output; 3 an output cannot be written\n"
         "where asked (checked before the run); 4 writing an output failed; 130 or 143\n"
         "the run was interrupted; otherwise the program's own failure status.\n"
         "Nothing is left behind unless it is complete.\n";
}

}  // namespace vgacap
