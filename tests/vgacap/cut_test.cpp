// Cuts (--from, --to) checked frame by frame against the uncut run as the
// recorder saw it: which pictures each picture output holds, how long each
// lasts, and the final picture at --to; and the cuts that hold nothing,
// which are found only once the run's length is known.
#include <gtest/gtest.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bobtrail/program_flow.h"
#include "machine/refresh.h"
#include "tests/vgacap/capture_support.h"
#include "wavemesh/frame_loop.h"

namespace {

using vgacap_test::RecordedRun;
using vgacap_test::RunTool;
using vgacap_test::TempDir;

constexpr int64_t kNsPerSecond = 1'000'000'000;

// A recorded picture as a cut should keep it: the part inside [from, to).
struct KeptPicture {
  size_t index;  // in the recording
  int64_t start_ns;
  int64_t end_ns;
};

std::vector<KeptPicture> CutOf(const RecordedRun& run, std::optional<int64_t> from_ns, std::optional<int64_t> to_ns) {
  std::vector<KeptPicture> kept;
  for (size_t i = 0; i < run.pictures.size(); ++i) {
    int64_t start = platform::RetraceStartNs(run.pictures[i].first_refresh);
    int64_t end = platform::RetraceStartNs(run.pictures[i].end_refresh);
    if (from_ns) start = std::max(start, *from_ns);
    if (to_ns) end = std::min(end, *to_ns);
    if (start < end) kept.push_back({i, start, end});
  }
  return kept;
}

std::vector<uint64_t> PngFrameDigests(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  std::vector<uint64_t> digests;
  for (const std::string& name : names) {
    const auto png = vgacap_test::ReadIndexedPng(name);
    if (!png) return {};
    std::vector<platform::Rgb8> rgb;
    for (uint8_t p : png->pixels) rgb.push_back(png->palette[p]);
    digests.push_back(vgacap_test::RgbDigest(rgb));
  }
  return digests;
}

// Each frame's end in ms, as libwebp's demuxer gives it.
std::vector<int> WebpFrameEndsMs(const std::string& path) {
  const std::string bytes = vgacap_test::ReadFile(path);
  WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, nullptr);
  std::vector<int> ends;
  if (!decoder) return ends;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* canvas = nullptr;
    int end_ms = 0;
    if (!WebPAnimDecoderGetNext(decoder, &canvas, &end_ms)) break;
    ends.push_back(end_ms);
  }
  WebPAnimDecoderDelete(decoder);
  return ends;
}

struct CutCase {
  const char* what;
  const char* program;
  std::vector<std::string> cut_args;
  std::optional<int64_t> from_ns;
  std::optional<int64_t> to_ns;
};

class Cuts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Raw rows: the GIF's and the PNG frames' pictures are the display's.
    wavemesh_ = new RecordedRun(vgacap_test::RecordRun("wavemesh", wavemesh::WavemeshProgram, 350));
    bobtrail_ = new RecordedRun(vgacap_test::RecordRun("bobtrail", bobtrail::BobtrailProgram, 200));
  }
  static void TearDownTestSuite() {
    delete wavemesh_;
    delete bobtrail_;
  }
  static const RecordedRun& Recorded(const std::string& program) {
    return program == "wavemesh" ? *wavemesh_ : *bobtrail_;
  }
  static RecordedRun* wavemesh_;
  static RecordedRun* bobtrail_;
};
RecordedRun* Cuts::wavemesh_ = nullptr;
RecordedRun* Cuts::bobtrail_ = nullptr;

TEST_F(Cuts, EveryPictureOutputHoldsThePicturesShownInTheCutTimedFromItsStart) {
  const CutCase cases[] = {
      // wavemesh's graphics start about 3.01 s in, after the text-mode pause.
      {"across the start of graphics", "wavemesh", {"--from", "2.5", "--to", "3.5"}, 2'500'000'000, 3'500'000'000},
      // Both ends between retraces: the first and last pictures are clipped.
      {"bobtrail's middle", "bobtrail", {"--from", "0:07.2", "--to", "8.123456"}, 7'200'000'000, 8'123'456'000},
      {"to past the end", "wavemesh", {"--from", "6.5", "--to", "99"}, 6'500'000'000, 99 * kNsPerSecond},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordedRun& recorded = Recorded(c.program);
    ASSERT_EQ(recorded.status, 0);
    const std::vector<KeptPicture> kept = CutOf(recorded, c.from_ns, c.to_ns);
    ASSERT_GT(kept.size(), 2u);
    ASSERT_LT(kept.size(), recorded.pictures.size());

    TempDir dir;
    std::filesystem::create_directory(dir / "frames");
    std::vector<std::string> args = {c.program,          "--gif",  dir / "cut.gif", "--gif-timing",
                                     "exact",            "--aspect", "raw",         "--png-dir",
                                     dir / "frames",     "--webp", dir / "cut.webp"};
    args.insert(args.end(), c.cut_args.begin(), c.cut_args.end());
    const auto run = RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;

    // The GIF: the kept pictures in order, each delay the step of the
    // running total of the kept times, counted from the cut's first frame.
    std::vector<uint64_t> shown;
    const auto gif = vgacap_test::DecodeGif(dir / "cut.gif", [&](int, const std::vector<platform::Rgb8>& canvas) {
      shown.push_back(vgacap_test::RgbDigest(canvas));
    });
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(shown.size(), kept.size());
    int64_t total_ns = 0;
    int64_t before_cs = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
      total_ns += kept[i].end_ns - kept[i].start_ns;
      const int64_t end_cs = vgacap_test::RoundedCs(total_ns);
      ASSERT_EQ(shown[i], recorded.pictures[kept[i].index].rgb_digest) << "frame " << i;
      ASSERT_EQ(gif.delays_cs[i], end_cs - before_cs) << "frame " << i;
      before_cs = end_cs;
    }

    // The PNG frames: the same pictures.
    std::vector<uint64_t> expected_digests;
    expected_digests.reserve(kept.size());
    for (const KeptPicture& k : kept) expected_digests.push_back(recorded.pictures[k.index].rgb_digest);
    EXPECT_EQ(PngFrameDigests(dir / "frames"), expected_digests);

    // The WebP: each frame ends where its kept part ends, timed from the
    // first kept part's start.
    const std::vector<int> ends = WebpFrameEndsMs(dir / "cut.webp");
    ASSERT_EQ(ends.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
      ASSERT_EQ(ends[i], (kept[i].end_ns - kept.front().start_ns + 500'000) / 1'000'000) << "frame " << i;
  }
}

TEST_F(Cuts, ACutAroundTheWholeRunChangesNoByte) {
  TempDir dir;
  ASSERT_EQ(RunTool({"wavemesh", "--gif", dir / "whole.gif"}).status, 0);
  const auto run = RunTool({"wavemesh", "--gif", dir / "cut.gif", "--from", "0", "--to", "1:00"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(vgacap_test::ReadFile(dir / "cut.gif"), vgacap_test::ReadFile(dir / "whole.gif"));
}

TEST_F(Cuts, FinalWithToIsThePictureOnScreenAtTo) {
  const RecordedRun& recorded = Recorded("bobtrail");
  ASSERT_EQ(recorded.status, 0);
  // A time between retraces, and the start of a retrace itself: a picture
  // that appears exactly at `to` is the one on screen then.
  const int64_t retrace_ns = platform::RetraceStartNs(recorded.pictures[300].first_refresh);
  for (const int64_t to_ns : {int64_t{5'000'000'000}, retrace_ns}) {
    SCOPED_TRACE(to_ns);
    size_t expected = 0;
    for (size_t i = 0; i < recorded.pictures.size(); ++i)
      if (platform::RetraceStartNs(recorded.pictures[i].first_refresh) <= to_ns) expected = i;
    TempDir dir;
    char to[32];
    std::snprintf(to, sizeof to, "%lld.%09lld", static_cast<long long>(to_ns / kNsPerSecond),
                  static_cast<long long>(to_ns % kNsPerSecond));
    const auto run = RunTool({"bobtrail", "--final", dir / "final.png", "--to", to});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto png = vgacap_test::ReadIndexedPng(dir / "final.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixels, recorded.pictures[expected].picture.pixels);
    EXPECT_NE(png->pixels, recorded.pictures.back().picture.pixels);
  }
}

// Found after the run: status 2, said plainly, nothing written and a file
// that was there left as it was.
TEST_F(Cuts, ACutThatHoldsNoPictureIsStatusTwoAndWritesNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--from", "1", "--to", "2"}, "no picture is shown between --from 1 s and --to 2 s"},
      {{"--from", "20"}, "--from 20 s is past the end of the run"},
      {{"--from", "7.5", "--to", "8"}, "past the end of the run: the run's pictures are shown from 3.01 s to 7.30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    TempDir dir;
    std::filesystem::create_directory(dir / "frames");
    {
      std::FILE* f = std::fopen((dir / "old.gif").c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs("old", f);
      std::fclose(f);
    }
    std::vector<std::string> args = {"wavemesh", "--gif", dir / "old.gif", "--webp", dir / "new.webp", "--png-dir",
                                     dir / "frames", "--final", dir / "final.png", "--force"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = RunTool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
    EXPECT_EQ(vgacap_test::ReadFile(dir / "old.gif"), "old");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"frames", "old.gif"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "frames"));
  }
}

}  // namespace
