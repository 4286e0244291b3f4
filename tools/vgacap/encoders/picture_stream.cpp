/*
 * Keeps a copy of one picture and compares each new one against it; Present and Close both end the
 * held picture through Flush, which calls the sink before it returns.
 */
#include "encoders/picture_stream.h"

#include <algorithm>

#include "machine/refresh.h"

namespace vgacap {

bool PictureStream::SameAsPending(const platform::Picture& picture) const {
  const platform::OwnedPicture& p = pending_;
  const int colors = picture.colors;
  return colors == p.colors && picture.width == p.width && picture.height == p.height &&
         std::equal(picture.pixels.begin(), picture.pixels.end(), p.pixels.begin(), p.pixels.end()) &&
         std::equal(p.palette.begin(), p.palette.begin() + colors, picture.palette.begin());
}

void PictureStream::Present(const platform::Picture& picture, int64_t refresh) {
  if (holding_ && SameAsPending(picture)) return;
  // The sink is given a reference to pending_, so it has to run before Assign overwrites that
  // storage, and it must not keep the reference.
  Flush(refresh);
  // Reuses the held picture's storage: no allocation per retrace.
  pending_.Assign(picture);
  pending_first_ = refresh;
  holding_ = true;
}

void PictureStream::Close(int64_t refresh) { Flush(refresh); }

void PictureStream::Flush(int64_t end_refresh) {
  if (!holding_) return;
  holding_ = false;
  ++pictures_;
  // A picture closed at the retrace that first showed it still lasts one: first 100 and end 100
  // give 101.
  const int64_t end = std::max(end_refresh, pending_first_ + 1);
  sink_(ShownPicture{pending_, platform::RetraceStartNs(pending_first_),
                     platform::RetraceStartNs(end)});
}

}  // namespace vgacap
