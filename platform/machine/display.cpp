/*
 * Copies a borrowed picture's pixels into a vector, so the copy outlives their source; From
 * delegates to Assign.
 */
#include "machine/display.h"

namespace platform {

OwnedPicture OwnedPicture::From(const Picture& p) {
  OwnedPicture out;
  out.Assign(p);
  return out;
}

void OwnedPicture::Assign(const Picture& p) {
  width = p.width;
  height = p.height;
  pixels.assign(p.pixels.begin(), p.pixels.end());
  palette = p.palette;
  colors = p.colors;
}

}  // namespace platform
