// GIF frame times from the times the pictures were shown.
//
// A GIF delay is a whole number of hundredths of a second; a picture held for
// one 70.086 Hz refresh lasts 1.427 of them. Rounding each delay on its own
// would lose or gain up to half a hundredth per frame, so the running total
// of real time is rounded instead and each frame gets the step of that
// rounded total: the frames come out 1, 2, 1, 2, 1, 1, 2 ... and the whole
// animation lasts what the run did, to within half a hundredth.
#pragma once

#include <cstdint>

namespace vgacap {

class FrameDelay {
 public:
  // Adds a picture shown from `start_ns` up to `end_ns`; returns the running
  // total of the pictures so far, rounded to hundredths.
  int64_t EndCs(int64_t start_ns, int64_t end_ns) {
    shown_ns_ += end_ns - start_ns;
    return (shown_ns_ + 5'000'000) / 10'000'000;
  }

 private:
  int64_t shown_ns_ = 0;
};

}  // namespace vgacap
