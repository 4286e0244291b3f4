// GIF frame delays from retrace counts.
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
  // The delay, in hundredths of a second, of a picture shown from retrace
  // `first` up to retrace `end`.
  int Next(int64_t first, int64_t end) {
    shown_ns_ += platform::RetraceStartNs(end) - platform::RetraceStartNs(first);
    const int64_t total_cs = (shown_ns_ + 5'000'000) / 10'000'000;
    int64_t delay = total_cs - given_cs_;
    // The field has 16 bits; a longer hold is cut short there (ten minutes
    // and more, which no demo shows one picture for).
    if (delay > 65535) delay = 65535;
    given_cs_ += delay;
    return int(delay);
  }

  int64_t total_cs() const { return given_cs_; }

 private:
  int64_t shown_ns_ = 0;
  int64_t given_cs_ = 0;
};

}  // namespace vgacap
