// What vgacap makes of its command line, and the usage it gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "tests/vgacap/capture_support.h"

namespace {

using vgacap::ParseOptions;
using vgacap::ParseResult;

// Parsing is checked directly through ParseOptions here, without running a program, so the file
// names below are compared as strings and nothing is opened.
TEST(CommandLine, ReadsEveryOptionInEitherFormAndOrder) {
  // Both spellings are mixed on purpose: "--gif=a.gif" carries its value after the equals sign,
  // "--png-dir" takes the next argument. The program name sits between options, and the lone "-"
  // after --trace must be read as its value, not as an option.
  const ParseResult r = ParseOptions(
      {"--gif=a.gif", "bobtrail", "--png-dir", "frames", "--final", "f.png", "--trace", "-", "--aspect", "raw",
       "--realtime", "--force"});
  // Stops the test on a refusal and prints the parser's reason, since the fields checked below
  // count only after a successful parse.
  ASSERT_EQ(r.action, ParseResult::Action::kRun) << r.error;
  EXPECT_EQ(r.options.program, "bobtrail");
  EXPECT_EQ(r.options.gif, "a.gif");
  EXPECT_EQ(r.options.png_dir, "frames");
  EXPECT_EQ(r.options.final_png, "f.png");
  EXPECT_EQ(r.options.trace, "-");
  EXPECT_EQ(r.options.aspect, vgacap::Aspect::kRaw);
  EXPECT_TRUE(r.options.realtime);
  EXPECT_TRUE(r.options.force);

  // The capital X in the size and the capital extension must both be accepted, and the video name
  // must come back with its case unchanged.
  const ParseResult sized = ParseOptions({"wavemesh", "--webp", "w.webp", "--video=v.MKV", "--size", "64X48",
                                          "--gif-timing", "exact"});
  ASSERT_EQ(sized.action, ParseResult::Action::kRun) << sized.error;
  EXPECT_EQ(sized.options.webp, "w.webp");
  EXPECT_EQ(sized.options.video, "v.MKV");
  EXPECT_EQ(sized.options.size.width, 64);
  EXPECT_EQ(sized.options.size.height, 48);
  EXPECT_EQ(sized.options.gif_timing, vgacap::GifTiming::kExact);
  // Parsed separately because --scale and --size exclude each other. 25 is one below the 26 that
  // is refused for bobtrail in the table below.
  EXPECT_EQ(ParseOptions({"bobtrail", "--gif", "b.gif", "--scale=25"}).options.size.scale, 25);

  // With one output and nothing else, every other setting checked here must hold its default.
  const ParseResult plain = ParseOptions({"wavemesh", "--gif", "w.gif"});
  ASSERT_EQ(plain.action, ParseResult::Action::kRun);
  EXPECT_EQ(plain.options.aspect, vgacap::Aspect::kFourThree);
  EXPECT_FALSE(plain.options.realtime);
  EXPECT_FALSE(plain.options.force);
  EXPECT_FALSE(plain.options.size.given());
  EXPECT_EQ(plain.options.gif_timing, vgacap::GifTiming::kBrowser);
}

TEST(CommandLine, BadCommandLinesGiveUsageOnStandardErrorAndStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    // A fragment to be found anywhere in the error text, so the wording around it may change
    // freely.
    const char* says;
  };
  // Sizes are probed just outside 1 to 8192 (0 and 8193) and with signs. The scale limit applies
  // to the finished picture: wavemesh at the default 4:3 is 640x480, so 13 gives 8320x6240 and is
  // refused, where 12 would give 7680x5760.
  const Case cases[] = {
      {{}, "no PROGRAM"},
      {{"--gif", "a.gif"}, "no PROGRAM"},
      {{"wavemesh"}, "no output"},
      {{"wavemesh", "--realtime", "--force"}, "no output"},
      {{"pong", "--gif", "a.gif"}, "unknown program 'pong'"},
      {{"wavemesh", "bobtrail", "--gif", "a.gif"}, "one program only"},
      {{"wavemesh", "--gif", "a.gif", "--fast"}, "unknown option '--fast'"},
      {{"wavemesh", "-g", "a.gif"}, "unknown option '-g'"},
      {{"wavemesh", "--gif"}, "'--gif' needs a value"},
      {{"wavemesh", "--gif="}, "'--gif' needs a value"},
      {{"wavemesh", "--gif", "a.gif", "--gif", "b.gif"}, "given twice"},
      {{"wavemesh", "--gif", "a.gif", "--aspect", "16:9"}, "--aspect takes 4:3 or raw"},
      {{"wavemesh", "--gif", "a.gif", "--gif-timing", "fast"}, "--gif-timing takes browser or exact"},
      {{"wavemesh", "--gif", "a.gif", "--size", "0x10"}, "--size takes WIDTHxHEIGHT, each 1 to 8192"},
      {{"wavemesh", "--gif", "a.gif", "--size", "8193x10"}, "not '8193x10'"},
      {{"wavemesh", "--gif", "a.gif", "--size", "640"}, "--size takes"},
      {{"wavemesh", "--gif", "a.gif", "--size", "64x-1"}, "--size takes"},
      {{"wavemesh", "--gif", "a.gif", "--size", "+64x64"}, "--size takes"},
      {{"wavemesh", "--gif", "a.gif", "--scale", "0"}, "--scale takes a whole number"},
      {{"wavemesh", "--gif", "a.gif", "--scale", "1.5"}, "--scale takes a whole number"},
      {{"wavemesh", "--gif", "a.gif", "--scale", "13"}, "makes wavemesh 8320x6240, more than 8192"},
      {{"wavemesh", "--gif", "a.gif", "--scale", "2", "--size", "64x64"}, "not both"},
      {{"wavemesh", "--video", "a.avi"}, "must end in .mp4, .webm or .mkv"},
      {{"wavemesh", "--video", "mp4"}, "must end in .mp4"},
      {{"wavemesh", "--video", "a.mp4", "--size", "641x480"}, "even width and height"},
      {{"bobtrail", "--video", "a.webm", "--scale", "26"}, "more than 8192"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    // Runs the whole tool, since the exit status and the choice of stream are not visible in a
    // ParseResult.
    const vgacap_test::ToolRun run = vgacap_test::RunTool(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: vgacap PROGRAM"), std::string::npos) << run.err;
  }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  // The command names no output, which alone would be an error with status 2; --help must win over
  // that check.
  const vgacap_test::ToolRun help = vgacap_test::RunTool({"wavemesh", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // Searching backwards from position 0 can match only at the very start, so the usage line must
  // come first.
  EXPECT_EQ(help.out.rfind("usage: vgacap PROGRAM", 0), 0u);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);

  const vgacap_test::ToolRun version = vgacap_test::RunTool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vgacap 1.0.0\n");
}

}  // namespace
