// Turns the display's retraces into the pictures that were shown.
//
// The display hands over the visible picture at every retrace it presents.
// Consecutive identical pictures are one picture shown for longer, so the
// stream keeps the newest picture back until a different one arrives (or the
// display closes) and only then hands it on with the retraces it covered:
// from the retrace that first showed it up to, not including, the first that
// did not.
#pragma once

#include <cstdint>
#include <functional>

#include "machine/display.h"

namespace vgacap {

struct ShownPicture {
  const platform::OwnedPicture& picture;
  int64_t first_refresh;  // retrace that first showed it
  int64_t end_refresh;    // first retrace that no longer showed it
};

class PictureStream {
 public:
  using Sink = std::function<void(const ShownPicture&)>;
  explicit PictureStream(Sink sink) : sink_(std::move(sink)) {}

  void Present(const platform::Picture& picture, int64_t refresh);

  // The display closed at `refresh`: the picture held back ends there.
  void Close(int64_t refresh);

  int64_t pictures() const { return pictures_; }

 private:
  bool SameAsPending(const platform::Picture& picture) const;
  void Flush(int64_t end_refresh);

  Sink sink_;
  bool holding_ = false;             // a picture is held back
  platform::OwnedPicture pending_;   // its storage is kept for the next one
  int64_t pending_first_ = 0;
  int64_t pictures_ = 0;
};

}  // namespace vgacap
