// The WebP and the videos, decoded by their own libraries (libwebp's
// demuxer, libavformat and libavcodec) and compared with what the recorder
// saw: every frame's picture (exactly for WebP and Matroska/FFV1, by each
// colour channel's PSNR for the lossy codecs), every frame's time, the
// frame count and the total length. The outputs are made at whole
// multiples of the raw grid, where the expected picture is each display
// pixel repeated, stated here on its own rather than by the product's
// scaler (whose sizes in between scaled_outputs_test.cpp checks). bobtrail's
// blues have red and blue far apart, so a frame read or written with the
// channels swapped fails; wavemesh's light green has them equal.
#include <gtest/gtest.h>
#include <webp/demux.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bobtrail/program_flow.h"
#include "encoders/video_writer.h"
#include "machine/refresh.h"
#include "tests/vgacap/capture_support.h"
#include "wavemesh/frame_loop.h"

namespace {

using vgacap_test::RecordedPicture;
using vgacap_test::RecordedRun;
using vgacap_test::RunTool;
using vgacap_test::TempDir;

// What an output at `scale` times the raw grid should show of one picture:
// each display pixel's palette colour repeated `scale` times each way, as
// B, G, R, A bytes (the layout of 0xAARRGGBB in memory), A opaque. Made one
// frame at a time, into `bgra`, as the decoded frames are compared: the
// frames of a whole run at once would be a gigabyte.
void ExpectedFrame(const platform::OwnedPicture& p, int scale, std::vector<uint8_t>& bgra) {
  const int w = p.width * scale;
  bgra.resize(size_t(w) * size_t(p.height * scale) * 4);
  for (int y = 0; y < p.height * scale; ++y)
    for (int x = 0; x < w; ++x) {
      const platform::Rgb8 c = p.palette[p.pixels[size_t(y / scale) * size_t(p.width) + size_t(x / scale)]];
      uint8_t* at = &bgra[(size_t(y) * size_t(w) + size_t(x)) * 4];
      at[0] = c.b;
      at[1] = c.g;
      at[2] = c.r;
      at[3] = 255;
    }
}

// When picture `i` ends, in whole milliseconds from the first: a refresh
// lasts 14,368 / 1,007 ms.
int64_t EndMs(const RecordedRun& run, size_t i) {
  const int64_t refreshes = run.pictures[i].end_refresh - run.pictures.front().first_refresh;
  return std::llround(double(refreshes) * 14'368.0 / 1'007.0);
}

struct WebpCase {
  const char* program;
  platform::ProgramEntry entry;
  int scale;
};

TEST(EncodedOutputs, WebpHoldsEveryPictureExactlyWithMillisecondTimes) {
  const WebpCase cases[] = {
      {"wavemesh", wavemesh::WavemeshProgram, 1},
      {"bobtrail", bobtrail::BobtrailProgram, 2},
  };
  for (const WebpCase& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    const auto run =
        RunTool({c.program, "--webp", dir / "run.webp", "--aspect", "raw", "--scale", std::to_string(c.scale)});
    ASSERT_EQ(run.status, 0) << run.err;
    const RecordedRun recorded = vgacap_test::RecordRun(c.program, c.entry, 1);
    ASSERT_EQ(recorded.status, 0);
    const auto& first = recorded.pictures.front().picture;

    const std::string bytes = vgacap_test::ReadFile(dir / "run.webp");
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
    options.color_mode = MODE_BGRA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    ASSERT_NE(decoder, nullptr);
    WebPAnimInfo info;
    ASSERT_TRUE(WebPAnimDecoderGetInfo(decoder, &info));
    EXPECT_EQ(int(info.canvas_width), first.width * c.scale);
    EXPECT_EQ(int(info.canvas_height), first.height * c.scale);
    EXPECT_EQ(info.loop_count, 0u);
    // The encoder merges a picture into the one before when their pixels
    // are equal (a palette change no pixel shows); neither demo has one.
    ASSERT_EQ(info.frame_count, recorded.pictures.size());
    std::vector<uint8_t> expected;
    size_t i = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
      uint8_t* canvas = nullptr;
      int end_ms = 0;  // the time at which this frame ends
      ASSERT_TRUE(WebPAnimDecoderGetNext(decoder, &canvas, &end_ms));
      ASSERT_LT(i, recorded.pictures.size());
      ExpectedFrame(recorded.pictures[i].picture, c.scale, expected);
      ASSERT_EQ(std::memcmp(canvas, expected.data(), expected.size()), 0) << "frame " << i;
      ASSERT_EQ(end_ms, EndMs(recorded, i)) << "frame " << i;
      ++i;
    }
    EXPECT_EQ(i, recorded.pictures.size());
    WebPAnimDecoderDelete(decoder);
  }
}

// One decoded video: what its container and codec say, and how many frames
// it held. The frames themselves go one at a time, as BGRA with their
// start in ticks of 1/1,007,000 s, to a check that returns false to stop
// decoding; none is kept.
struct DecodedVideo {
  std::string codec;
  int width = 0, height = 0;
  size_t frames = 0;   // decoded before the end, or before the check stopped
  int64_t length = 0;  // the stream's (or else the file's) duration
};
using FrameCheck = std::function<bool(const std::vector<uint8_t>& bgra, int64_t start)>;

DecodedVideo DecodeVideo(const std::string& path, const FrameCheck& check) {
  DecodedVideo video;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "libavformat cannot open " << path;
    return video;
  }
  avformat_find_stream_info(input, nullptr);
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0 || !codec) {
    ADD_FAILURE() << "no video stream in " << path;
    avformat_close_input(&input);
    return video;
  }
  const AVStream* stream = input->streams[index];
  const AVRational ticks{1, vgacap::kVideoTicksPerSecond};
  video.length = stream->duration != AV_NOPTS_VALUE ? av_rescale_q(stream->duration, stream->time_base, ticks)
                                                    : av_rescale(input->duration, vgacap::kVideoTicksPerSecond, AV_TIME_BASE);
  video.codec = codec->name;
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, stream->codecpar);
  decoder->thread_count = 1;
  EXPECT_EQ(avcodec_open2(decoder, codec, nullptr), 0);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* convert = nullptr;
  std::vector<uint8_t> pixels;
  bool going = true;
  const auto take = [&] {
    while (going && avcodec_receive_frame(decoder, frame) == 0) {
      video.width = frame->width;
      video.height = frame->height;
      if (!convert) {
        convert = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                 frame->height, AV_PIX_FMT_BGRA, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr,
                                 nullptr);
        if (frame->format == AV_PIX_FMT_YUV420P) {
          const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
          sws_setColorspaceDetails(convert, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
        }
      }
      pixels.resize(size_t(frame->width) * size_t(frame->height) * 4);
      uint8_t* planes[1] = {pixels.data()};
      const int strides[1] = {frame->width * 4};
      sws_scale(convert, frame->data, frame->linesize, 0, frame->height, planes, strides);
      ++video.frames;
      going = check(pixels, av_rescale_q(frame->best_effort_timestamp, stream->time_base, ticks));
    }
  };
  while (going && av_read_frame(input, packet) == 0) {
    if (packet->stream_index == index) {
      avcodec_send_packet(decoder, packet);
      take();
    }
    av_packet_unref(packet);
  }
  avcodec_send_packet(decoder, nullptr);
  take();
  sws_freeContext(convert);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&input);
  return video;
}

// PSNR of one colour channel (0 B, 1 G, 2 R; the fourth byte is padding).
double ChannelPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t channel) {
  double squared = 0;
  size_t n = 0;
  for (size_t i = channel; i < a.size(); i += 4) {
    const double d = double(a[i]) - double(b[i]);
    squared += d * d;
    ++n;
  }
  if (squared == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * double(n) / squared);
}

struct VideoFormatCase {
  const char* file;
  const char* codec;
  bool exact_times;  // MP4 keeps the 1/1,007,000 s time base; Matroska milliseconds
  bool lossless;
  int default_scale;
};

// wavemesh is the hard case for lossy codecs: one-pixel light-green lines on
// black, all of them moving every frame. Measured with the settings vgacap
// uses, the worst frame of the run scores 27.1 dB in H.264 and 28.9 dB in
// VP9, while a frame compared with the picture of the next retrace (the
// fault of a frame out of place, or of lines drawn one step off) scores
// 17.6 dB. 24 dB lies between them with room on either side. bobtrail's
// blues score 31.6 dB and more in every channel of every frame, and under
// 11 dB in red and blue once the two are swapped.
constexpr double kMinPsnr = 24.0;

TEST(EncodedOutputs, VideosHoldEveryPictureAtTheRetraceItFirstAppeared) {
  const struct {
    const char* name;
    platform::ProgramEntry entry;
  } programs[] = {{"wavemesh", wavemesh::WavemeshProgram}, {"bobtrail", bobtrail::BobtrailProgram}};
  const VideoFormatCase formats[] = {
      {"run.mp4", "h264", true, false, 2},
      {"run.webm", "vp9", false, false, 2},
      {"run.mkv", "ffv1", false, true, 1},
  };
  for (const auto& program : programs) {
    // One recording serves every format: the virtual clock makes each run
    // the same.
    const RecordedRun recorded = vgacap_test::RecordRun(program.name, program.entry, 1);
    ASSERT_EQ(recorded.status, 0);
    const int64_t first = recorded.pictures.front().first_refresh;
    const int64_t total = (recorded.pictures.back().end_refresh - first) * vgacap::kVideoTicksPerRetrace;
    for (const VideoFormatCase& c : formats) {
      SCOPED_TRACE(std::string(program.name) + " " + c.file);
      TempDir dir;
      const auto run = RunTool({program.name, "--video", dir / c.file, "--aspect", "raw"});
      ASSERT_EQ(run.status, 0) << run.err;
      const auto in_file = [&](int64_t ticks) {
        // What the container can hold: ticks themselves, or milliseconds.
        return c.exact_times ? ticks : av_rescale(ticks, 1000, vgacap::kVideoTicksPerSecond) * 1007;
      };
      // Each frame against its picture as it is decoded, stopping at the
      // first that differs.
      std::vector<uint8_t> expected;
      size_t i = 0;
      const auto frame_matches = [&](const std::vector<uint8_t>& decoded, int64_t time) -> testing::AssertionResult {
        if (i >= recorded.pictures.size()) return testing::AssertionFailure() << "more frames than pictures";
        const RecordedPicture& shown = recorded.pictures[i];
        const int64_t start = (shown.first_refresh - first) * vgacap::kVideoTicksPerRetrace;
        if (time != in_file(start))
          return testing::AssertionFailure() << "starts at " << time << ", not " << in_file(start);
        ExpectedFrame(shown.picture, c.default_scale, expected);
        if (decoded.size() != expected.size())
          return testing::AssertionFailure() << decoded.size() << " bytes, not " << expected.size();
        if (c.lossless) {
          for (size_t b = 0; b < expected.size(); b += 4)
            if (std::memcmp(&decoded[b], &expected[b], 3) != 0)
              return testing::AssertionFailure() << "pixel " << b / 4 << " differs";
        } else {
          for (size_t channel = 0; channel < 3; ++channel)
            if (const double psnr = ChannelPsnr(decoded, expected, channel); !(psnr > kMinPsnr))
              return testing::AssertionFailure() << "channel " << "BGR"[channel] << " at " << psnr << " dB";
        }
        return testing::AssertionSuccess();
      };
      const DecodedVideo video = DecodeVideo(dir / c.file, [&](const std::vector<uint8_t>& decoded, int64_t time) {
        const testing::AssertionResult matches = frame_matches(decoded, time);
        EXPECT_TRUE(matches) << "frame " << i;
        ++i;
        return bool(matches);
      });
      EXPECT_EQ(video.codec, c.codec);
      EXPECT_EQ(video.width, recorded.pictures.front().picture.width * c.default_scale);
      EXPECT_EQ(video.height, recorded.pictures.front().picture.height * c.default_scale);
      EXPECT_EQ(video.frames, recorded.pictures.size());
      // Matroska's duration is the last frame's rounded start plus its
      // rounded duration: within a millisecond.
      EXPECT_NEAR(double(video.length), double(total), c.exact_times ? 0.0 : 1007.0);
    }
  }
}

// The edges of what --size allows, each format at its smallest and
// narrowest: FFV1's slices have no grid in a picture one pixel wide.
TEST(EncodedOutputs, VideosTakeTheSmallestAndNarrowestSizes) {
  struct Case {
    const char* file;
    int width, height;
  };
  const Case cases[] = {
      {"run.mkv", 1, 100}, {"run.mkv", 1, 4096}, {"run.mkv", 100, 1}, {"run.mkv", 1, 1},
      {"run.mp4", 2, 2},   {"run.mp4", 2, 600},  {"run.webm", 2, 2},  {"run.webm", 600, 2},
  };
  for (const Case& c : cases) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(std::string(c.file) + " " + size);
    TempDir dir;
    const auto run = RunTool({"bobtrail", "--video", dir / c.file, "--size", size});
    ASSERT_EQ(run.status, 0) << run.err;
    const DecodedVideo video = DecodeVideo(dir / c.file, [](const std::vector<uint8_t>&, int64_t) { return true; });
    EXPECT_EQ(video.width, c.width);
    EXPECT_EQ(video.height, c.height);
    EXPECT_GT(video.frames, 1000u);
  }
}

}  // namespace
