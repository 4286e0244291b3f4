// A cut of the run's pictures: the part of each inside [from, to).
//
// Times are the machine's since the program started (cli/cut_time.h). A
// picture that was on screen at `from` is kept from `from` on, one still on
// screen at `to` up to `to`, and one wholly outside is dropped; the
// encoders then time their frames from the first they get, so a cut output
// starts at `from` (or at the first picture after it, as an uncut output
// starts at the first picture).
#pragma once

#include <cstdint>
#include <optional>

#include "encoders/picture_stream.h"

namespace vgacap {

struct PictureCut {
  std::optional<int64_t> from_ns;
  std::optional<int64_t> to_ns;

  bool active() const { return from_ns || to_ns; }

  // The part of `shown` inside the cut, or nothing when none of it is.
  std::optional<ShownPicture> Clip(const ShownPicture& shown) const {
    ShownPicture part = shown;
    if (from_ns && part.start_ns < *from_ns) part.start_ns = *from_ns;
    if (to_ns && part.end_ns > *to_ns) part.end_ns = *to_ns;
    if (part.start_ns >= part.end_ns) return std::nullopt;
    return part;
  }
};

}  // namespace vgacap
