// The WebP and the videos, decoded by their own libraries (libwebp's
// demuxer, libavformat and libavcodec) and compared with what the recorder
// saw: every frame's picture against the sharp scaler's own output (exactly
// for WebP and Matroska/FFV1, by PSNR for the lossy codecs), every frame's
// time, the frame count and the total length.
#include <gtest/gtest.h>
#include <webp/demux.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bobtrail/program_flow.h"
#include "encoders/output_size.h"
#include "encoders/scaled_picture.h"
#include "encoders/video_writer.h"
#include "machine/refresh.h"
#include "tests/vgacap/capture_support.h"
#include "wavemesh/frame_loop.h"

namespace {

using vgacap::Aspect;
using vgacap::GeometryFor;
using vgacap::OutputGeometry;
using vgacap_test::RecordedRun;
using vgacap_test::RunTool;
using vgacap_test::TempDir;

// What an output should show: the recorded pictures through a scaler of
// the test's own, as B, G, R, A bytes (the layout of 0xAARRGGBB in memory).
std::vector<std::vector<uint8_t>> ExpectedFrames(const RecordedRun& run, const OutputGeometry& g) {
  vgacap::ScaledPicture scaler(g);
  std::vector<std::vector<uint8_t>> frames;
  for (const auto& p : run.pictures) {
    scaler.Draw(p.picture);
    const auto* bytes = reinterpret_cast<const uint8_t*>(scaler.pixels().data());
    frames.emplace_back(bytes, bytes + scaler.pixels().size() * 4);
  }
  return frames;
}

int64_t RoundedMs(int64_t ns) { return (ns + 500'000) / 1'000'000; }

struct WebpCase {
  const char* program;
  platform::ProgramEntry entry;
  std::vector<std::string> size_args;
  vgacap::SizeRequest size;
};

TEST(EncodedOutputs, WebpHoldsEveryScaledPictureExactlyWithMillisecondTimes) {
  const WebpCase cases[] = {
      {"wavemesh", wavemesh::WavemeshProgram, {}, {}},
      {"bobtrail", bobtrail::BobtrailProgram, {"--size", "500x300"}, {500, 300, 0}},
  };
  for (const WebpCase& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    std::vector<std::string> args = {c.program, "--webp", dir / "run.webp"};
    args.insert(args.end(), c.size_args.begin(), c.size_args.end());
    const auto run = RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const RecordedRun recorded = vgacap_test::RecordRun(c.program, c.entry, 1);
    ASSERT_EQ(recorded.status, 0);
    const auto& first = recorded.pictures.front().picture;
    const OutputGeometry g = GeometryFor(first.width, first.height, Aspect::kFourThree, c.size, 1);
    const auto expected = ExpectedFrames(recorded, g);

    const std::string bytes = vgacap_test::ReadFile(dir / "run.webp");
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
    options.color_mode = MODE_BGRA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    ASSERT_NE(decoder, nullptr);
    WebPAnimInfo info;
    ASSERT_TRUE(WebPAnimDecoderGetInfo(decoder, &info));
    EXPECT_EQ(int(info.canvas_width), g.width);
    EXPECT_EQ(int(info.canvas_height), g.height);
    EXPECT_EQ(info.loop_count, 0u);
    // The encoder merges a picture into the one before when their pixels
    // are equal (a palette change no pixel shows); neither demo has one.
    ASSERT_EQ(info.frame_count, expected.size());
    size_t i = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
      uint8_t* canvas = nullptr;
      int end_ms = 0;  // the time at which this frame ends
      ASSERT_TRUE(WebPAnimDecoderGetNext(decoder, &canvas, &end_ms));
      ASSERT_LT(i, expected.size());
      ASSERT_EQ(std::memcmp(canvas, expected[i].data(), expected[i].size()), 0) << "frame " << i;
      ASSERT_EQ(end_ms, RoundedMs(vgacap_test::ShownUpToNs(recorded, i))) << "frame " << i;
      ++i;
    }
    EXPECT_EQ(i, expected.size());
    WebPAnimDecoderDelete(decoder);
  }
}

// One decoded video: its frames as BGRA, with their times in ticks of
// 1/1,007,000 s, and the end of the last one.
struct DecodedVideo {
  std::string codec;
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<int64_t> times;  // each frame's start
  int64_t length = 0;          // the stream's (or else the file's) duration
  AVRational time_base{0, 1};
};

DecodedVideo DecodeVideo(const std::string& path) {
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
  video.time_base = stream->time_base;
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, stream->codecpar);
  decoder->thread_count = 1;
  EXPECT_EQ(avcodec_open2(decoder, codec, nullptr), 0);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  AVFrame* bgra = av_frame_alloc();
  SwsContext* convert = nullptr;
  const auto take = [&] {
    while (avcodec_receive_frame(decoder, frame) == 0) {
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
      std::vector<uint8_t> pixels(size_t(frame->width) * size_t(frame->height) * 4);
      uint8_t* planes[1] = {pixels.data()};
      const int strides[1] = {frame->width * 4};
      sws_scale(convert, frame->data, frame->linesize, 0, frame->height, planes, strides);
      video.frames.push_back(std::move(pixels));
      video.times.push_back(av_rescale_q(frame->best_effort_timestamp, stream->time_base, ticks));
    }
  };
  while (av_read_frame(input, packet) == 0) {
    if (packet->stream_index == index) {
      avcodec_send_packet(decoder, packet);
      take();
    }
    av_packet_unref(packet);
  }
  avcodec_send_packet(decoder, nullptr);
  take();
  sws_freeContext(convert);
  av_frame_free(&bgra);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&input);
  return video;
}

// PSNR of the colour channels (B, G, R; the fourth byte is padding).
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double squared = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = double(a[i]) - double(b[i]);
    squared += d * d;
    ++n;
  }
  if (squared == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * double(n) / squared);
}

struct VideoCase {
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
// 17.6 dB. 24 dB lies between them with room on either side.
constexpr double kMinPsnr = 24.0;

TEST(EncodedOutputs, VideosHoldEveryPictureAtTheRetraceItFirstAppeared) {
  const VideoCase cases[] = {
      {"run.mp4", "h264", true, false, 2},
      {"run.webm", "vp9", false, false, 2},
      {"run.mkv", "ffv1", false, true, 1},
  };
  const RecordedRun recorded = vgacap_test::RecordRun("wavemesh", wavemesh::WavemeshProgram, 1);
  ASSERT_EQ(recorded.status, 0);
  const int64_t first = recorded.pictures.front().first_refresh;
  const int64_t total = (recorded.pictures.back().end_refresh - first) * vgacap::kVideoTicksPerRetrace;
  for (const VideoCase& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    const auto run = RunTool({"wavemesh", "--video", dir / c.file});
    ASSERT_EQ(run.status, 0) << run.err;
    const OutputGeometry g = GeometryFor(640, 350, Aspect::kFourThree, {}, c.default_scale);
    const auto expected = ExpectedFrames(recorded, g);
    const DecodedVideo video = DecodeVideo(dir / c.file);
    EXPECT_EQ(video.codec, c.codec);
    EXPECT_EQ(video.width, g.width);
    EXPECT_EQ(video.height, g.height);
    ASSERT_EQ(video.frames.size(), expected.size());
    const auto in_file = [&](int64_t ticks) {
      // What the container can hold: ticks themselves, or milliseconds.
      return c.exact_times ? ticks : av_rescale(ticks, 1000, vgacap::kVideoTicksPerSecond) * 1007;
    };
    for (size_t i = 0; i < expected.size(); ++i) {
      const int64_t start = (recorded.pictures[i].first_refresh - first) * vgacap::kVideoTicksPerRetrace;
      ASSERT_EQ(video.times[i], in_file(start)) << "frame " << i;
      if (c.lossless) {
        for (size_t b = 0; b < expected[i].size(); b += 4)
          ASSERT_EQ(std::memcmp(&video.frames[i][b], &expected[i][b], 3), 0) << "frame " << i << ", pixel " << b / 4;
      } else {
        ASSERT_GT(Psnr(video.frames[i], expected[i]), kMinPsnr) << "frame " << i;
      }
    }
    // Matroska's duration is the last frame's rounded start plus its rounded
    // duration: within a millisecond.
    EXPECT_NEAR(double(video.length), double(total), c.exact_times ? 0.0 : 1007.0);
  }
}

}  // namespace
