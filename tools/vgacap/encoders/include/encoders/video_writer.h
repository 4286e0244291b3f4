// The video of a run, encoded and muxed through libavcodec and libavformat.
//
// The container and codec follow the file name (video_format.h). Each
// picture is one frame, at the picture outputs' size (the 4:2:0 formats at
// twice the base size unless a size or scale is asked for), scaled as the
// window scales it.
//
// Timing. Retrace k starts at k * 14,368,000,000 / 1007 ns, so a time base
// of 1/1,007,000 s holds every retrace as the whole number 14,368 * k; each
// frame's timestamp is the retrace its picture first appeared at, counted
// from the first picture, and its duration the retraces it stayed. The
// frame rate is variable: a picture held for several refreshes is one frame
// of that length, not copies of itself. Both demos change the picture at
// nearly every retrace, so the stream plays as a steady 70.086 frames a
// second anyway, and players and browsers honour variable timestamps in
// MP4, WebM and Matroska alike; copies would cost a whole frame each in
// FFV1, which codes every frame on its own. MP4 keeps the 1/1,007,000 s
// timescale, so its times are exact; WebM and Matroska store milliseconds,
// so there each time is the exact one rounded to the millisecond.
//
// Frames are encoded and written as the run goes, through the output file's
// stream (the muxers seek back to finish their headers).
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "encoders/encoder_settings.h"
#include "encoders/picture_stream.h"
#include "encoders/scaled_picture.h"
#include "encoders/video_format.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace vgacap {

// Ticks of the video time base per retrace, and ticks a second.
inline constexpr int64_t kVideoTicksPerRetrace = 14'368;
inline constexpr int kVideoTicksPerSecond = 1'007'000;

// Whether this system's libavcodec has the encoder `format` needs.
bool VideoEncoderAvailable(VideoFormat format);

class VideoWriter {
 public:
  VideoWriter(std::FILE* out, VideoFormat format, Aspect aspect, SizeRequest size, int default_scale);
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  bool AddFrame(const ShownPicture& shown, std::string& why);

  // Encodes what is left and ends the file.
  bool Finish(std::string& why);

 private:
  bool Start(const platform::OwnedPicture& first, std::string& why);
  bool Encode(const AVFrame* frame, std::string& why);  // null frame: drain
  bool Failed(const char* what, int error, std::string& why);

  std::FILE* out_;
  VideoFormat format_;
  Aspect aspect_;
  SizeRequest size_;
  int default_scale_;
  std::optional<ScaledPicture> scaled_;
  AVFormatContext* muxer_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* convert_ = nullptr;
  int64_t first_refresh_ = 0;
  int frames_ = 0;
  std::map<int64_t, int64_t> durations_;  // by timestamp, until the packet comes out
  int write_error_ = 0;                   // errno of the first failed write
};

}  // namespace vgacap
