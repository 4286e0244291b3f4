// The video containers vgacap writes, chosen by the file name's extension,
// and what each needs of its picture.
//
//   .mp4   H.264 in 4:2:0 colour, which browsers and phones play
//   .webm  VP9 in 4:2:0 colour
//   .mkv   FFV1, lossless, in full RGB
//
// 4:2:0 keeps one colour sample per 2 x 2 pixels, so a one-pixel line of
// the display would be smeared into its neighbours' colour at 1:1. These two
// formats therefore default to twice the base size (a display pixel covers
// at least 2 x 2 output pixels), and need an even width and height.
#pragma once

#include <optional>
#include <string>

namespace vgacap {

enum class VideoFormat { kMp4, kWebm, kMkv };

// Null when the name ends in none of the extensions (any letter case).
std::optional<VideoFormat> VideoFormatFor(const std::string& path);

// The encoder in libavcodec that the format uses.
const char* VideoEncoderName(VideoFormat format);

// 2 for the 4:2:0 formats, 1 for .mkv.
int VideoDefaultScale(const std::string& path);

// Empty when a video of `path`'s format can be `width` x `height`; else the
// reason, one line.
std::string VideoSizeProblem(const std::string& path, int width, int height);

}  // namespace vgacap
