#include "encoders/memory_need.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace vgacap {
namespace {

// Above this the video encoders switch to their frugal settings.
constexpr int64_t kFourKPixels = int64_t{3840} * 2160;

// Measured at 3840 x 2160 and at 8192 x 8192 (wavemesh, the peak of the
// whole process divided by the output's pixels).
struct BytesPerPixel {
  int64_t up_to_4k;
  int64_t above;
};

BytesPerPixel VideoBytesPerPixel(VideoFormat format) {
  switch (format) {
    case VideoFormat::kMp4: return {175, 26};   // 1,370 MiB and 1,633 MiB
    case VideoFormat::kWebm: return {140, 80};  // 1,085 MiB and 5,062 MiB
    case VideoFormat::kMkv: return {185, 45};   // 1,446 MiB and 2,865 MiB
  }
  return {0, 0};
}

}  // namespace

int64_t WebpMemoryNeed(int width, int height) {
  // About 1.6 GB at 8192 x 8192: the canvas, the previous one and the
  // candidate frames the encoder compares, a few bytes a pixel each.
  return int64_t{width} * height * 25;
}

int64_t VideoMemoryNeed(VideoFormat format, int width, int height) {
  const int64_t pixels = int64_t{width} * height;
  const BytesPerPixel per = VideoBytesPerPixel(format);
  return pixels * (pixels > kFourKPixels ? per.above : per.up_to_4k);
}

int64_t AvailableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  int64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit) {
    if (key == "MemAvailable:") return kilobytes * 1024;
  }
  return -1;
}

std::string GigabytesText(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / 1e9);
  return text;
}

}  // namespace vgacap
