// Where vgacap may write, and what it leaves when it may not or cannot:
// never a half file, never a replaced file without --force.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "outputs/output_file.h"
#include "tests/vgacap/capture_support.h"

namespace {

using vgacap_test::ReadFile;
using vgacap_test::RunTool;
using vgacap_test::TempDir;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(Outputs, RefusedBeforeTheRunWithStatusThreeLeavingEverythingAsItWas) {
  TempDir dir;
  WriteText(dir / "old.gif", "old");
  WriteText(dir / "old.webp", "old");
  WriteText(dir / "old.mp4", "old");
  WriteText(dir / "plain-file", "x");
  std::filesystem::create_directory(dir / "frames");
  WriteText(dir / "frames/frame-00001.png", "old frame");
  const std::vector<std::string> before = dir.Names();

  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"bobtrail", "--gif", dir / "old.gif"}, "exists; give --force"},
      {{"bobtrail", "--final", dir / "missing/final.png"}, "does not exist"},
      {{"bobtrail", "--final", dir / "plain-file/final.png"}, "is not a folder"},
      {{"bobtrail", "--gif", dir / "frames"}, "is a folder"},
      {{"bobtrail", "--webp", dir / "old.webp"}, "exists; give --force"},
      {{"bobtrail", "--video", dir / "old.mp4"}, "exists; give --force"},
      {{"bobtrail", "--video", dir / "missing/run.mkv"}, "does not exist"},
      {{"bobtrail", "--png-dir", dir / "missing"}, "does not exist"},
      {{"bobtrail", "--png-dir", dir / "frames"}, "already holds frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // The trace would be written first if the run had started.
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--trace", dir / "run.trace"});
    const vgacap_test::ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(dir.Names(), before);
    EXPECT_EQ(ReadFile(dir / "old.gif"), "old");
    EXPECT_EQ(ReadFile(dir / "old.webp"), "old");
    EXPECT_EQ(ReadFile(dir / "old.mp4"), "old");
    EXPECT_EQ(ReadFile(dir / "frames/frame-00001.png"), "old frame");
  }
}

TEST(Outputs, ForceReplacesFilesAndTheFramesOfAnEarlierLongerRun) {
  TempDir dir;
  WriteText(dir / "final.png", "old");
  std::filesystem::create_directory(dir / "frames");
  // wavemesh shows 301 pictures; a longer run left frames 302 and 303.
  for (const char* name : {"frame-00001.png", "frame-00302.png", "frame-00303.png", "notes.txt"})
    WriteText(dir / "frames/" + name, "old");

  const vgacap_test::ToolRun run =
      RunTool({"wavemesh", "--final", dir / "final.png", "--png-dir", dir / "frames", "--force"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(vgacap_test::ReadIndexedPng(dir / "final.png"));
  EXPECT_TRUE(vgacap_test::ReadIndexedPng(dir / "frames/frame-00001.png"));
  EXPECT_TRUE(vgacap_test::ReadIndexedPng(dir / "frames/frame-00301.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "frames/frame-00302.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "frames/frame-00303.png"));
  EXPECT_EQ(ReadFile(dir / "frames/notes.txt"), "old");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"final.png", "frames"}));
}

// /dev/full stands for a full disk: every write fails with ENOSPC. A video
// takes its format from its name, so it reaches /dev/full through a link;
// a device is written only with --force. Each run is a whole run with every
// output, the trace among them (a trace cannot be cut), at a small --size:
// the encoders' work is what makes a run long, and at 128x96 the GIF and
// the WebP are still larger than an output's stream buffer (64 KiB), so
// their own writes meet the full disk as at the default size, the video and
// the trace fail in the middle of the run, and the final picture when its
// file is finished.
TEST(Outputs, AWriteFailureIsReportedAndLeavesNoFileBehind) {
  const char* const outputs[] = {"--trace", "--gif", "--final", "--webp", "--video"};
  TempDir full;
  std::filesystem::create_symlink("/dev/full", full / "full.mkv");
  for (const char* failing : outputs) {
    SCOPED_TRACE(failing);
    TempDir dir;
    const bool video = std::string(failing) == "--video";
    const std::string target = video ? full / "full.mkv" : "/dev/full";
    std::vector<std::string> args = {"bobtrail", failing, target, "--force", "--size", "128x96"};
    for (const char* other : outputs) {
      if (std::string(other) == failing) continue;
      args.insert(args.end(), {other, dir / (std::string(other + 2) + (std::string(other) == "--video" ? ".mkv" : ""))});
    }
    const vgacap_test::ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.err.find("cannot write '" + target + "': No space left on device; nothing written"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});
  }
}

TEST(Outputs, TwoOutputsIntoOneFileAreACommandLineError) {
  TempDir dir;
  const vgacap_test::ToolRun run = RunTool({"bobtrail", "--gif", dir / "x", "--final", dir / "./x"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("name the same file"), std::string::npos) << run.err;
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

// A file that appears under the output's name while the run goes is not
// replaced without --force, and with it is; either way no temporary file
// stays.
TEST(Outputs, AFileThatAppearedDuringTheRunIsReplacedOnlyWithForce) {
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "no --force");
    TempDir dir;
    vgacap::OutputFile file;
    std::string why;
    ASSERT_TRUE(file.Prepare(dir / "out.gif", force, why)) << why;
    std::fputs("new", file.stream());
    WriteText(dir / "out.gif", "appeared");
    ASSERT_TRUE(file.Finish(why)) << why;
    EXPECT_EQ(file.Place(why), force);
    if (force) {
      EXPECT_EQ(ReadFile(dir / "out.gif"), "new");
    } else {
      EXPECT_NE(why.find("out.gif' appeared during the run; give --force"), std::string::npos) << why;
      EXPECT_EQ(ReadFile(dir / "out.gif"), "appeared");
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.gif"});
  }
}

TEST(Outputs, TraceCanGoToStandardOutput) {
  const vgacap_test::ToolRun run = RunTool({"bobtrail", "--trace", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("SetVideoMode 19\nSetColorRegister 1 ", 0), 0u);
  EXPECT_EQ(run.out.substr(run.out.size() - 16), "\nSetVideoMode 3\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace
