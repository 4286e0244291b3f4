// Drawing the on-screen display onto 32-bit pixels: text in the built-in
// font, filled and shaded boxes, and keeping what lay under them so that
// taking the display away gives back exactly what was there.
//
// Colours are pixel values of the canvas's own format, mapped once
// (OverlayColors::FromMasks, or by the caller's library). Shading blends
// each byte of a pixel towards a colour, so it is right whatever the order
// of the channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

struct OverlayRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

// Pixels to draw on: `height` rows of `width` pixels, `pitch_bytes` apart.
struct OverlayCanvas {
  uint32_t* pixels = nullptr;
  size_t pitch_bytes = 0;
  int width = 0, height = 0;

  uint32_t* Row(int y) const {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + size_t(y) * pitch_bytes);
  }
  // `rect` cut to the canvas.
  OverlayRect Clip(OverlayRect rect) const;
};

// The on-screen display's colours, as pixel values.
struct OverlayColors {
  uint32_t text = 0;
  uint32_t dim_text = 0;   // the second column of the keys' help
  uint32_t shade = 0;      // what the backing darkens towards
  uint32_t bar = 0;        // the played part of the progress bar
  uint32_t track = 0;      // the rest of it
  int shade_weight = 0;    // 0..256: how far the backing goes towards `shade`

  // The colours for a format given by its channel masks (a mask of 0 for
  // a channel the format lacks; alpha, when there is one, is opaque).
  static OverlayColors FromMasks(uint32_t r_mask, uint32_t g_mask, uint32_t b_mask, uint32_t a_mask);
};

// The pixel value of an 8-bit colour in the format of those masks.
uint32_t MapColor(uint8_t r, uint8_t g, uint8_t b, uint32_t r_mask, uint32_t g_mask, uint32_t b_mask,
                  uint32_t a_mask);

// Width and height in pixels of `text` in the font at a whole `scale`.
int TextWidthPx(std::string_view text, int scale);
int TextHeightPx(int scale);

// Draws `text` with its cell's top left at x, y; what falls outside the
// canvas is cut off.
void DrawText(const OverlayCanvas& canvas, int x, int y, std::string_view text, int scale, uint32_t color);
void FillBox(const OverlayCanvas& canvas, OverlayRect rect, uint32_t color);
// Moves each pixel of `rect` `weight` 256ths of the way to `toward`.
void ShadeBox(const OverlayCanvas& canvas, OverlayRect rect, uint32_t toward, int weight);

// What lay under the on-screen display: saved before drawing it, put back
// to take it away (or before the picture under it is drawn again).
class SavedArea {
 public:
  void Save(const OverlayCanvas& canvas, OverlayRect rect);
  // Puts the saved pixels back and forgets them; the rectangle they cover.
  OverlayRect Restore(const OverlayCanvas& canvas);
  void Forget() { rect_ = {}; }
  bool empty() const { return rect_.empty(); }

 private:
  OverlayRect rect_;
  std::vector<uint32_t> pixels_;
};

}  // namespace platform
