// GIF frame times from retrace counts.
//
// A GIF delay is a whole number of hundredths of a second; a picture held for
// one 70.086 Hz refresh lasts 1.427 of them. Rounding each delay on its own
// would lose or gain up to half a hundredth per frame, so the running total
// of real time is rounded instead and each frame gets the step of that
// rounded total: the frames come out 1, 2, 1, 2, 1, 1, 2 ... and the whole
// animation lasts what the run did, to within half a hundredth.
#pragma once

#include <cstdint>

#include "machine/refresh.h"

namespace vgacap {

class FrameDelay {
 public:
  // Adds a picture shown from retrace `first` up to retrace `end`; returns
  // the running total of the pictures so far, rounded to hundredths.
  int64_t EndCs(int64_t first, int64_t end) {
    shown_ns_ += platform::RetraceStartNs(end) - platform::RetraceStartNs(first);
    return (shown_ns_ + 5'000'000) / 10'000'000;
  }

 private:
  int64_t shown_ns_ = 0;
};

}  // namespace vgacap
