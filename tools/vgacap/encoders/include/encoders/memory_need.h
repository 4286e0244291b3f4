// How much memory an encoder needs for a size, checked before the run.
//
// The figures are the peak resident memory of whole runs measured with
// bench/vgacap_peak_memory.sh, per output pixel, in each of the encoders'
// two settings (up to a 4K picture, and above it, where H.264 and VP9 hold
// no look-ahead; see video_writer.cpp). Even so, libvpx's own frames come to
// about 5 GB at 8192 x 8192 and FFV1's to about 2.8 GB, so a run whose
// encoder cannot fit the memory the system has free is refused before it
// starts, with both figures, rather than ending in an out-of-memory failure
// (or the system's out-of-memory killer) half-way through.
#pragma once

#include <cstdint>
#include <string>

#include "encoders/video_format.h"

namespace vgacap {

// The bytes an animated WebP, or a video of `format`, of width x height
// needs at its peak.
int64_t WebpMemoryNeed(int width, int height);
int64_t VideoMemoryNeed(VideoFormat format, int width, int height);

// The memory the system has free for a new process (MemAvailable), in
// bytes; -1 when it cannot be told.
int64_t AvailableMemory();

// "5.0 GB"
std::string GigabytesText(int64_t bytes);

}  // namespace vgacap
