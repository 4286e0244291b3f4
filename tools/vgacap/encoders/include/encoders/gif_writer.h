// The animated GIF of a run, encoded through giflib.
//
// Each picture becomes one frame held for as long as it was shown (see
// frame_delay.h), its rows repeated for the 4:3 shape unless the aspect is
// raw. With --size or --scale the picture is scaled by nearest neighbour
// (output_size.h): a GIF holds at most 256 colours, all of them the
// display's, so it cannot take the sharp scaler's blended edge pixels; the
// bars beside a picture that does not fill the size are left transparent,
// as the palette may have no black to spare.
//
// Browser timing (the default) gives no frame a delay under 2/100 s:
// browsers show such frames for 1/10 s, and a picture held for one 70 Hz
// refresh would get a delay of 1. A picture that would be shown for less
// than 2/100 s is left out and its time given to the next one; the delays
// still follow the rounded running total, so the animation lasts as long
// as the exact one. Exact timing keeps every picture, for players that
// honour short delays. To keep the file small a frame stores only the
// rectangle that differs from the picture before it, drawn over it (disposal
// "leave in place"). Inside the rectangle the unchanged pixels are made
// transparent when that gives longer runs of one index, which LZW packs
// better; a wireframe that moves a little is often smaller without.
//
// The colour table holds only the colours the run used: LZW codes start one
// bit wider than the table's index size, so a 256-entry table for a run that
// uses 60 colours costs every small frame a bit per code. Which colours are
// used is known only at the end, so the frames are kept (only their
// rectangles, in display rows) and encoded by Finish(). Pictures whose
// palette differs from the first picture's carry their own full table.
//
// The animation loops.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "encoders/encoder_settings.h"
#include "encoders/frame_delay.h"
#include "encoders/picture_stream.h"

struct GifFileType;

namespace vgacap {

struct ColorTable;

class GifWriter {
 public:
  GifWriter(std::FILE* out, Aspect aspect, SizeRequest size = {}, GifTiming timing = GifTiming::kExact)
      : out_(out), aspect_(aspect), size_(size), timing_(timing) {}

  // The shortest delay browsers play as written, in hundredths of a second.
  static constexpr int kBrowserMinDelayCs = 2;

  // False, with the reason in `why`, when the picture cannot be a frame.
  bool AddFrame(const ShownPicture& shown, std::string& why);

  // Writes the file. False when there was no frame or a write failed.
  bool Finish(std::string& why);

  // After Finish: the frames written and the sum of their delays.
  int frames() const { return int(frames_.size()); }
  int64_t total_cs() const { return given_total_cs_; }

 private:
  struct Rect {
    int x0, y0, x1, y1;  // display pixels, inclusive; empty when x1 < x0
  };
  struct Frame {
    Rect rect;
    int delay_cs;
    int transparent;     // display index standing for "unchanged", or -1
    bool own_palette;    // false: the first picture's palette
    int colors;
    platform::Palette palette;
    std::vector<uint8_t> pixels;  // the rectangle, display rows
  };

  // A picture waiting for its frame to be decided on (browser timing). No
  // member initialisers: std::optional of a nested class with them is not
  // default-constructible to clang inside the enclosing class.
  struct Held {
    platform::OwnedPicture picture;
    int colors;
    int64_t end_cs;    // rounded running total at its end
    int64_t delay_cs;  // once decided
  };

  void PlaceOnScreen();
  void FlushHeld();
  void Keep(const platform::OwnedPicture& next, int colors, int64_t delay_cs);
  Rect ChangedRect(const platform::OwnedPicture& next, bool same_colors) const;
  // Keeping a frame: which pixels of its rectangle change (into changed_;
  // returns the indices they change to), whether an index to spare for
  // "unchanged" makes the rectangle pack better, and the rectangle's pixels.
  void KeepFrame(const platform::OwnedPicture& next, int colors, const Rect& rect, bool same_colors, int delay_cs);
  std::array<bool, 256> MarkChanged(const platform::OwnedPicture& next, const Rect& rect, bool same_colors);
  int ChooseTransparent(const platform::OwnedPicture& next, const Rect& rect, int colors,
                        const std::array<bool, 256>& used) const;
  void CopyRect(const platform::OwnedPicture& next, Frame& f) const;
  // Encoding, once the colours in use are known: the screen and global
  // table, then each frame with its rows repeated for the aspect.
  bool Encode(GifFileType* gif, std::string& why);
  bool PutFrame(GifFileType* gif, const Frame& f, const ColorTable& table, const std::vector<int>& first_gif_column,
                const std::vector<int>& first_gif_row, std::vector<uint8_t>& out, std::string& why) const;

  std::FILE* out_;
  Aspect aspect_;
  SizeRequest size_;
  GifTiming timing_;
  bool started_ = false;
  int width_ = 0;
  int height_ = 0;
  int first_colors_ = 0;
  platform::Palette first_palette_{};
  platform::OwnedPicture canvas_;     // what the GIF shows after the frames so far
  int canvas_colors_ = 0;
  std::vector<uint8_t> changed_;      // per pixel of the rectangle: differs from the canvas
  std::vector<Frame> frames_;
  FrameDelay delay_;
  int64_t given_cs_ = 0;        // where the next frame starts on the rounded time line
  int64_t given_total_cs_ = 0;  // the delays written
  std::optional<Held> held_, kept_;
  // The output's geometry: the display column and row each GIF column and
  // row shows, the logical screen and where the picture sits in it.
  std::vector<int> column_sources_, row_sources_;
  int screen_w_ = 0, screen_h_ = 0, left_ = 0, top_ = 0;
};

}  // namespace vgacap
