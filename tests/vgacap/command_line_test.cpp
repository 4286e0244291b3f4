// What vgacap makes of its command line, and the usage it gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vgacap/capture_support.h"
#include "tools/vgacap/options.h"

namespace {

using vgacap::ParseOptions;
using vgacap::ParseResult;

TEST(CommandLine, ReadsEveryOptionInEitherFormAndOrder) {
  const ParseResult r = ParseOptions(
      {"--gif=a.gif", "bobtrail", "--png-dir", "frames", "--final", "f.png", "--trace", "-", "--aspect", "raw",
       "--realtime", "--force"});
  ASSERT_EQ(r.action, ParseResult::Action::kRun) << r.error;
  EXPECT_EQ(r.options.program, "bobtrail");
  EXPECT_EQ(r.options.gif, "a.gif");
  EXPECT_EQ(r.options.png_dir, "frames");
  EXPECT_EQ(r.options.final_png, "f.png");
  EXPECT_EQ(r.options.trace, "-");
  EXPECT_EQ(r.options.aspect, vgacap::Aspect::kRaw);
  EXPECT_TRUE(r.options.realtime);
  EXPECT_TRUE(r.options.force);

  const ParseResult plain = ParseOptions({"wavemesh", "--gif", "w.gif"});
  ASSERT_EQ(plain.action, ParseResult::Action::kRun);
  EXPECT_EQ(plain.options.aspect, vgacap::Aspect::kFourThree);
  EXPECT_FALSE(plain.options.realtime);
  EXPECT_FALSE(plain.options.force);
}

TEST(CommandLine, BadCommandLinesGiveUsageOnStandardErrorAndStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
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
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const vgacap_test::ToolRun run = vgacap_test::RunTool(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: vgacap PROGRAM"), std::string::npos) << run.err;
  }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  const vgacap_test::ToolRun help = vgacap_test::RunTool({"wavemesh", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("usage: vgacap PROGRAM", 0), 0u);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);

  const vgacap_test::ToolRun version = vgacap_test::RunTool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vgacap 1.0.0\n");
}

}  // namespace
