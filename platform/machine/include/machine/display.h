// Where the picture goes.
//
// At every vertical retrace the machine hands the visible picture (palette
// indices plus the palette of that moment) to one display back end. Back ends
// know nothing of the card; the card knows nothing of SDL, terminals or files.
// A Picture carries all a back end needs: its size, its pixels, its palette
// (as a value, so it can never be missing) and how many of the palette's
// entries the display mode has.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "machine/palette.h"

namespace platform {

struct Picture {
  int width = 0;
  int height = 0;
  std::span<const uint8_t> pixels;  // width * height palette indices, row-major
  Palette palette{};                // the colour of each index at that moment
  int colors = 0;                   // entries the display mode has: 16 or 256
};

// What a graphics mode asks of a display when it is switched on.
struct DisplayRequest {
  std::string title;  // the window title: the program's name
  int width = 0;      // picture size in pixels
  int height = 0;
};

class Display {
 public:
  virtual ~Display() = default;

  // Shows `picture`, the picture scanned out at retrace number `refresh`.
  // Retrace numbers rise; a gap means retraces that showed the same picture
  // as the one before the gap (the program was busy through them).
  virtual void Present(const Picture& picture, int64_t refresh) = 0;

  // The program has left graphics mode; `last` is what the display showed
  // at that moment, and `refresh` the first retrace that no longer shows it
  // (so the last presented picture lasted up to it). The back end is
  // destroyed right after.
  virtual void Close(const Picture& /*last*/, int64_t /*refresh*/) {}
};

// Opens a display for `request`, or returns null and says why in `why`.
using DisplayOpener = std::function<std::unique_ptr<Display>(const DisplayRequest& request, std::string& why)>;

// Copies a picture into owned storage (for back ends that keep frames).
struct OwnedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  Palette palette{};
  int colors = 0;

  static OwnedPicture From(const Picture& p);
  // Copies `p` in, reusing this one's storage: no allocation when the size
  // stays (a picture kept at every retrace).
  void Assign(const Picture& p);
  Picture View() const { return {width, height, pixels, palette, colors}; }
};

}  // namespace platform
