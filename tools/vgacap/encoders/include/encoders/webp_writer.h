// The animated WebP of a run, through libwebp's animation encoder.
//
// Lossless, at the picture outputs' size (output_size.h: 4:3 by default),
// each picture scaled as the window scales it (scaled_picture.h). A WebP
// frame holds its duration in milliseconds, so each picture starts at the
// running total of the true times, rounded to the millisecond: durations of
// 14 and 15 ms for one 70.086 Hz refresh, and a whole that lasts what the
// run did, to the millisecond. Browsers play such durations as written
// (they slow down only frames of 10 ms and less).
//
// The encoder compares each picture with the one before and encodes only
// the rectangle that changed; key frames (whole pictures, for seeking) are
// turned off, since animations are played from the start. Frames are
// encoded as they come, so only the compressed data is kept until Finish.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "encoders/encoder_settings.h"
#include "encoders/picture_stream.h"
#include "encoders/scaled_picture.h"

struct WebPAnimEncoder;

namespace vgacap {

class WebpWriter {
 public:
  WebpWriter(std::FILE* out, Aspect aspect, SizeRequest size) : out_(out), aspect_(aspect), size_(size) {}
  ~WebpWriter();
  WebpWriter(const WebpWriter&) = delete;
  WebpWriter& operator=(const WebpWriter&) = delete;

  // False, with the reason in `why`, when the picture cannot be a frame.
  bool AddFrame(const ShownPicture& shown, std::string& why);

  // Writes the file. False when there was no frame or a write failed.
  bool Finish(std::string& why);

 private:
  int64_t TimestampMs(int64_t refresh) const;

  std::FILE* out_;
  Aspect aspect_;
  SizeRequest size_;
  std::optional<ScaledPicture> scaled_;
  WebPAnimEncoder* encoder_ = nullptr;
  int64_t first_refresh_ = 0;
  int64_t end_refresh_ = 0;
  int frames_ = 0;
};

}  // namespace vgacap
