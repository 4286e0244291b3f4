// What the picture encoders are asked for: the shape, the size and, for the
// GIF, the timing. The command line fills these in; the encoders need
// nothing else of it.
#pragma once

namespace vgacap {

enum class Aspect {
  kFourThree,  // rows repeated so the picture has the 4:3 shape of the monitor
  kRaw,        // one output pixel per display pixel
};

// How the GIF's frame delays are chosen (see gif_writer.h).
enum class GifTiming {
  kBrowser,  // no delay under 2/100 s, so browsers play the true pace
  kExact,    // every picture its own frame
};

// The size of the picture outputs. Without --size or --scale each output has
// its own default (see output_size.h).
struct SizeRequest {
  int width = 0;   // --size WxH; 0 when not given
  int height = 0;
  int scale = 0;   // --scale N; 0 when not given
  bool given() const { return width > 0 || scale > 0; }
};

// The largest width or height of a picture output, either way asked for.
inline constexpr int kMaxOutputSide = 8192;

}  // namespace vgacap
