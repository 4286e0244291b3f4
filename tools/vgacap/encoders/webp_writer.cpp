#include "encoders/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "machine/refresh.h"

namespace vgacap {
namespace {

// Lossless effort: method 4 of 0..6 and quality 75 of 0..100 (for lossless
// the latter is how hard it searches, not what it keeps). Higher settings
// shrink these pictures by a few percent at several times the time.
constexpr int kMethod = 4;
constexpr float kEffort = 75.0f;

const char* EncoderError(WebPAnimEncoder* encoder) {
  const char* text = WebPAnimEncoderGetError(encoder);
  return text && *text ? text : "unknown error";
}

// The animation encoder gives a frame's failure only as text, "...
// WebPEncodingError: N.", N a WebPEncodingError; other failures of its own
// name what ran short.
bool RanOutOfMemory(const WebPPicture& frame, const std::string& text) {
  if (frame.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY || frame.error_code == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY)
    return true;
  const std::string tag = "WebPEncodingError: ";
  if (const size_t at = text.find(tag); at != std::string::npos) {
    const int code = std::atoi(text.c_str() + at + tag.size());
    return code == VP8_ENC_ERROR_OUT_OF_MEMORY || code == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY;
  }
  return text.find("memory") != std::string::npos || text.find("alloc") != std::string::npos;
}

}  // namespace

WebpWriter::~WebpWriter() {
  if (encoder_) WebPAnimEncoderDelete(encoder_);
}

int64_t WebpWriter::TimestampMs(int64_t time_ns) const {
  const int64_t ns = time_ns - first_ns_;
  return (ns + 500'000) / 1'000'000;
}

bool WebpWriter::AddFrame(const ShownPicture& shown, std::string& why) {
  const platform::OwnedPicture& picture = shown.picture;
  if (!scaled_) {
    scaled_.emplace(GeometryFor(picture.width, picture.height, aspect_, size_, 1));
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) {
      why = "libwebp is not the version vgacap was built with";
      return false;
    }
    options.anim_params.loop_count = 0;  // forever, as shared animations do
    options.anim_params.bgcolor = 0xFF000000u;
    options.kmin = 0;
    options.kmax = 0;  // no key frames
    options.allow_mixed = 0;
    // The size was checked before the run, so only memory can be short.
    encoder_ = WebPAnimEncoderNew(scaled_->geometry().width, scaled_->geometry().height, &options);
    if (!encoder_) throw std::bad_alloc();
    first_ns_ = shown.start_ns;
  }
  scaled_->Draw(picture);

  WebPConfig config;
  if (!WebPConfigInit(&config)) {
    why = "libwebp is not the version vgacap was built with";
    return false;
  }
  config.lossless = 1;
  config.method = kMethod;
  config.quality = kEffort;
  WebPPicture frame;
  if (!WebPPictureInit(&frame)) {
    why = "libwebp is not the version vgacap was built with";
    return false;
  }
  // The encoder copies what it needs, so the frame can point at the
  // scaler's pixels instead of owning a copy.
  frame.use_argb = 1;
  frame.width = scaled_->geometry().width;
  frame.height = scaled_->geometry().height;
  frame.argb = const_cast<uint32_t*>(scaled_->pixels().data());
  frame.argb_stride = frame.width;
  if (!WebPAnimEncoderAdd(encoder_, &frame, int(TimestampMs(shown.start_ns)), &config)) {
    why = std::string("WebP frame failed: ") + EncoderError(encoder_);
    if (RanOutOfMemory(frame, why)) throw std::bad_alloc();
    return false;
  }
  end_ns_ = shown.end_ns;
  ++frames_;
  return true;
}

bool WebpWriter::Finish(std::string& why) {
  if (frames_ == 0) {
    why = "the program showed no picture";
    return false;
  }
  // The end of the last picture, which sets its duration.
  WebPPicture none;
  WebPPictureInit(&none);
  if (!WebPAnimEncoderAdd(encoder_, nullptr, int(TimestampMs(end_ns_)), nullptr)) {
    why = std::string("WebP end failed: ") + EncoderError(encoder_);
    if (RanOutOfMemory(none, why)) throw std::bad_alloc();
    return false;
  }
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder_, &data)) {
    why = std::string("WebP assembly failed: ") + EncoderError(encoder_);
    if (RanOutOfMemory(none, why)) throw std::bad_alloc();
    return false;
  }
  errno = 0;
  const bool written = std::fwrite(data.bytes, 1, data.size, out_) == data.size;
  const int error = errno;
  WebPDataClear(&data);
  if (!written) {
    why = std::strerror(error ? error : EIO);
    return false;
  }
  return true;
}

}  // namespace vgacap
