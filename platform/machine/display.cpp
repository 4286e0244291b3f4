#include "machine/display.h"

namespace platform {

OwnedPicture OwnedPicture::From(const Picture& p) {
  OwnedPicture out;
  out.width = p.width;
  out.height = p.height;
  out.pixels.assign(p.pixels.begin(), p.pixels.end());
  out.palette = p.palette;
  out.colors = p.colors;
  return out;
}

}  // namespace platform
