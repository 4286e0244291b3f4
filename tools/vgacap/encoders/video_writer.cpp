#include "encoders/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace vgacap {
namespace {

constexpr int kIoBufferSize = 1 << 16;

// The output file's stream as libavformat's I/O. A failed write is kept,
// so the caller can name the system's reason rather than libavformat's.
struct Io {
  std::FILE* out;
  int* error;
};

int WritePacket(void* opaque, uint8_t* bytes, int size) {
  auto* io = static_cast<Io*>(opaque);
  if (std::fwrite(bytes, 1, size_t(size), io->out) != size_t(size)) {
    if (*io->error == 0) *io->error = errno ? errno : EIO;
    return AVERROR(*io->error);
  }
  return size;
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
  auto* io = static_cast<Io*>(opaque);
  if (whence & AVSEEK_SIZE) {
    if (std::fflush(io->out) != 0) return AVERROR(errno);
    struct stat st {};
    if (fstat(fileno(io->out), &st) != 0 || !S_ISREG(st.st_mode)) return AVERROR(ENOSYS);
    return st.st_size;
  }
  whence &= ~AVSEEK_FORCE;
  if (fseeko(io->out, off_t(offset), whence) != 0) return AVERROR(errno);
  return ftello(io->out);
}

std::string AvErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  av_strerror(error, text, sizeof text);
  return text;
}

const char* MuxerName(VideoFormat format) {
  switch (format) {
    case VideoFormat::kMp4: return "mp4";
    case VideoFormat::kWebm: return "webm";
    case VideoFormat::kMkv: return "matroska";
  }
  return "";
}

// Encoder settings. H.264 and VP9 aim at pictures that look like the
// display's (sharp one-pixel lines on black) at a speed well beyond real
// time: most of each picture is black and unchanged, which both code
// almost for free. FFV1 is lossless whatever the setting; version 3 with
// slices codes the slices of a frame in parallel.
void SetEncoderOptions(VideoFormat format, AVCodecContext* encoder) {
  switch (format) {
    case VideoFormat::kMp4:
      av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
      av_opt_set(encoder->priv_data, "tune", "animation", 0);
      av_opt_set(encoder->priv_data, "crf", "23", 0);
      break;
    case VideoFormat::kWebm:
      av_opt_set(encoder->priv_data, "deadline", "realtime", 0);
      av_opt_set(encoder->priv_data, "cpu-used", "8", 0);
      av_opt_set(encoder->priv_data, "crf", "36", 0);
      av_opt_set(encoder->priv_data, "row-mt", "1", 0);
      encoder->bit_rate = 0;  // constant quality
      break;
    case VideoFormat::kMkv:
      av_opt_set(encoder->priv_data, "slices", "4", 0);
      encoder->level = 3;
      break;
  }
}

}  // namespace

bool VideoEncoderAvailable(VideoFormat format) { return avcodec_find_encoder_by_name(VideoEncoderName(format)); }

VideoWriter::VideoWriter(std::FILE* out, VideoFormat format, Aspect aspect, SizeRequest size, int default_scale)
    : out_(out), format_(format), aspect_(aspect), size_(size), default_scale_(default_scale) {}

VideoWriter::~VideoWriter() {
  if (muxer_) {
    if (muxer_->pb) {
      av_freep(&muxer_->pb->buffer);
      delete static_cast<Io*>(muxer_->pb->opaque);
      avio_context_free(&muxer_->pb);
    }
    avformat_free_context(muxer_);
  }
  avcodec_free_context(&encoder_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  sws_freeContext(convert_);
}

bool VideoWriter::Failed(const char* what, int error, std::string& why) {
  why = write_error_ ? std::strerror(write_error_) : std::string("video ") + what + " failed: " + AvErrorText(error);
  return false;
}

bool VideoWriter::Start(const platform::OwnedPicture& first, std::string& why) {
  // The libraries' own chatter (encoder statistics, versions) is no
  // business of vgacap's standard error; what fails is reported here.
  av_log_set_level(AV_LOG_QUIET);
  scaled_.emplace(GeometryFor(first.width, first.height, aspect_, size_, default_scale_));
  const int width = scaled_->geometry().width;
  const int height = scaled_->geometry().height;
  const bool lossless = format_ == VideoFormat::kMkv;

  int error = avformat_alloc_output_context2(&muxer_, nullptr, MuxerName(format_), nullptr);
  if (error < 0) return Failed("container", error, why);
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (!buffer) return Failed("start", AVERROR(ENOMEM), why);
  auto* io = new Io{out_, &write_error_};
  muxer_->pb = avio_alloc_context(buffer, kIoBufferSize, 1, io, nullptr, WritePacket, Seek);
  if (!muxer_->pb) {
    av_free(buffer);
    delete io;
    return Failed("start", AVERROR(ENOMEM), why);
  }
  muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;

  const AVCodec* codec = avcodec_find_encoder_by_name(VideoEncoderName(format_));
  if (!codec) {
    why = std::string("this system's libavcodec has no ") + VideoEncoderName(format_) + " encoder";
    return false;
  }
  encoder_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!encoder_ || !frame_ || !packet_) return Failed("start", AVERROR(ENOMEM), why);
  encoder_->width = width;
  encoder_->height = height;
  encoder_->time_base = {1, kVideoTicksPerSecond};
  encoder_->framerate = {kVideoTicksPerSecond, int(kVideoTicksPerRetrace)};
  encoder_->sample_aspect_ratio = {1, 1};
  encoder_->pix_fmt = lossless ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_YUV420P;
  // Threads beyond eight gain these sizes little and cost memory (each
  // holds frames of its own).
  encoder_->thread_count = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  if (!lossless) {
    encoder_->color_range = AVCOL_RANGE_MPEG;
    encoder_->colorspace = AVCOL_SPC_BT709;
    encoder_->color_primaries = AVCOL_PRI_BT709;
    encoder_->color_trc = AVCOL_TRC_BT709;
  }
  if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  SetEncoderOptions(format_, encoder_);
  error = avcodec_open2(encoder_, codec, nullptr);
  if (error < 0) return Failed("encoder", error, why);

  stream_ = avformat_new_stream(muxer_, nullptr);
  if (!stream_) return Failed("stream", AVERROR(ENOMEM), why);
  stream_->time_base = encoder_->time_base;
  // Matroska gives a frame without a stored duration (the last one) the
  // track's default duration: one refresh.
  stream_->avg_frame_rate = encoder_->framerate;
  error = avcodec_parameters_from_context(stream_->codecpar, encoder_);
  if (error < 0) return Failed("stream", error, why);
  error = avformat_write_header(muxer_, nullptr);
  if (error < 0) return Failed("header", error, why);

  frame_->format = encoder_->pix_fmt;
  frame_->width = width;
  frame_->height = height;
  error = av_frame_get_buffer(frame_, 0);
  if (error < 0) return Failed("frame", error, why);
  if (!lossless) {
    // The pictures are full-range RGB; players expect BT.709 limited range.
    convert_ = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                              SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!convert_) return Failed("colour conversion", AVERROR(EINVAL), why);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(convert_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  }
  return true;
}

bool VideoWriter::AddFrame(const ShownPicture& shown, std::string& why) {
  if (!scaled_) {
    first_refresh_ = shown.first_refresh;
    if (!Start(shown.picture, why)) return false;
  }
  scaled_->Draw(shown.picture);
  const int width = scaled_->geometry().width;
  const int height = scaled_->geometry().height;
  // The encoder may still hold the last frame's buffer.
  int error = av_frame_make_writable(frame_);
  if (error < 0) return Failed("frame", error, why);
  // 0xAARRGGBB in memory is B, G, R, A: the BGRA (BGR0) layout.
  const auto* source = reinterpret_cast<const uint8_t*>(scaled_->pixels().data());
  const int source_stride = width * 4;
  if (convert_) {
    sws_scale(convert_, &source, &source_stride, 0, height, frame_->data, frame_->linesize);
  } else {
    for (int y = 0; y < height; ++y)
      std::memcpy(frame_->data[0] + size_t(y) * size_t(frame_->linesize[0]), source + size_t(y) * size_t(source_stride),
                  size_t(source_stride));
  }
  frame_->pts = (shown.first_refresh - first_refresh_) * kVideoTicksPerRetrace;
  durations_[frame_->pts] = (shown.end_refresh - shown.first_refresh) * kVideoTicksPerRetrace;
  ++frames_;
  return Encode(frame_, why);
}

bool VideoWriter::Encode(const AVFrame* frame, std::string& why) {
  int error = avcodec_send_frame(encoder_, frame);
  if (error < 0) return Failed("encoding", error, why);
  for (;;) {
    error = avcodec_receive_packet(encoder_, packet_);
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return true;
    if (error < 0) return Failed("encoding", error, why);
    // Durations go with the frame's timestamp: an encoder that reorders
    // frames hands packets out in another order.
    if (const auto d = durations_.find(packet_->pts); d != durations_.end()) {
      packet_->duration = d->second;
      durations_.erase(d);
    }
    av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    error = av_interleaved_write_frame(muxer_, packet_);  // takes the packet's data
    if (error < 0) return Failed("writing", error, why);
  }
}

bool VideoWriter::Finish(std::string& why) {
  if (frames_ == 0) {
    why = "the program showed no picture";
    return false;
  }
  if (!Encode(nullptr, why)) return false;
  const int error = av_write_trailer(muxer_);
  if (error < 0) return Failed("ending", error, why);
  avio_flush(muxer_->pb);
  if (write_error_) return Failed("writing", AVERROR(write_error_), why);
  return true;
}

}  // namespace vgacap
