/*
 * Maps a file name's extension to a container, from which the encoder, default scale and size rule
 * follow. The scale and size functions take the path itself and give an answer even for an unknown
 * extension.
 */
#include "encoders/video_format.h"

#include <filesystem>

namespace vgacap {

std::optional<VideoFormat> VideoFormatFor(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // Lowers ASCII letters only, whatever the locale, so RUN.MP4 matches .mp4. A file named just
  // .mp4 has no extension by the library's rules and yields null.
  for (char& c : extension) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == ".mp4") return VideoFormat::kMp4;
  if (extension == ".webm") return VideoFormat::kWebm;
  if (extension == ".mkv") return VideoFormat::kMkv;
  return std::nullopt;
}

const char* VideoEncoderName(VideoFormat format) {
  switch (format) {
    case VideoFormat::kMp4: return "libx264";
    case VideoFormat::kWebm: return "libvpx-vp9";
    case VideoFormat::kMkv: return "ffv1";
  }
  return "";
}

// An unknown extension gets 2, as the 4:2:0 formats do.
int VideoDefaultScale(const std::string& path) {
  const auto format = VideoFormatFor(path);
  return format && *format == VideoFormat::kMkv ? 1 : 2;
}

std::string VideoSizeProblem(const std::string& path, int width, int height) {
  const auto format = VideoFormatFor(path);
  if (format && *format != VideoFormat::kMkv && (width % 2 != 0 || height % 2 != 0)) {
    return "--video '" + path + "': 4:2:0 colour needs an even width and height, not " + std::to_string(width) +
           "x" + std::to_string(height);
  }
  return {};
}

}  // namespace vgacap
