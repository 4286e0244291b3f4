#include "encoders/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstring>

#include "machine/refresh.h"

namespace vgacap {
namespace {

// Lossless effort: method 1 of 0..6 and quality 25 of 0..100 (for lossless
// the latter is how hard it searches, not what it keeps). Higher settings
// shrink these pictures by a few percent at several times the time.
constexpr int kMethod = 4;
constexpr float kEffort = 75.0f;

const char* EncoderError(WebPAnimEncoder* encoder) {
  const char* text = WebPAnimEncoderGetError(encoder);
  return text && *text ? text : "unknown error";
}

}  // namespace

WebpWriter::~WebpWriter() {
  if (encoder_) WebPAnimEncoderDelete(encoder_);
}

int64_t WebpWriter::TimestampMs(int64_t refresh) const {
  const int64_t ns = platform::RetraceStartNs(refresh) - platform::RetraceStartNs(first_refresh_);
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
    encoder_ = WebPAnimEncoderNew(scaled_->geometry().width, scaled_->geometry().height, &options);
    if (!encoder_) {
      why = "WebP encoder could not start";
      return false;
    }
    first_refresh_ = shown.first_refresh;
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
  if (!WebPAnimEncoderAdd(encoder_, &frame, int(TimestampMs(shown.first_refresh)), &config)) {
    why = std::string("WebP frame failed: ") + EncoderError(encoder_);
    return false;
  }
  end_refresh_ = shown.end_refresh;
  ++frames_;
  return true;
}

bool WebpWriter::Finish(std::string& why) {
  if (frames_ == 0) {
    why = "the program showed no picture";
    return false;
  }
  // The end of the last picture, which sets its duration.
  if (!WebPAnimEncoderAdd(encoder_, nullptr, int(TimestampMs(end_refresh_)), nullptr)) {
    why = std::string("WebP end failed: ") + EncoderError(encoder_);
    return false;
  }
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder_, &data)) {
    why = std::string("WebP assembly failed: ") + EncoderError(encoder_);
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
