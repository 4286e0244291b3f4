/*
 * Works out where the status band and the help box go, and draws them with the canvas's shading,
 * text and fill calls. The caller picks a scale, asks for a rectangle, then passes both to the
 * matching draw function. The backing is shaded first because text and bar go on top of it. Sizes
 * are counted in font pixels and multiplied by the scale.
 */
#include "displays/overlay/player_overlay.h"

#include <algorithm>
#include <string>

#include "displays/overlay/bitmap_font.h"

namespace platform {
namespace {

// In font pixels, multiplied by the scale.
constexpr int kPad = 4;         // around the band's contents
constexpr int kMargin = 8;      // the band's left and right ends
constexpr int kBarHeight = 2;   // the progress bar
constexpr int kHelpPad = 8;     // around the help box's rows
constexpr int kHelpGapCells = 3;  // between its two columns

// Padding, text, padding, bar, padding: 4 + 9 + 4 + 2 + 4 = 23 pixels at scale 1.
int BandHeight(int scale) { return (kPad + kGlyphHeight + kPad + kBarHeight + kPad) * scale; }

int KeysColumnPx(std::span<const KeyHelpRow> rows, int scale) {
  int widest = 0;
  for (const KeyHelpRow& row : rows) widest = std::max(widest, TextWidthPx(row.keys, scale));
  return widest;
}

}  // namespace

// One step per 300 rows, rounded down: 480 gives 1, 600 gives 2, 1080 gives 3.
int OverlayScale(int canvas_height) { return std::max(1, canvas_height / 300); }

OverlayRect StatusBandRect(int canvas_width, int canvas_height, int scale) {
  const int h = std::min(BandHeight(scale), canvas_height);
  return {0, canvas_height - h, canvas_width, h};
}

int PlayedWidthPx(const PlayerStatus& status, int width) {
  // Also keeps the clamp's bounds in order and the division below away from zero.
  if (status.length_ns <= 0 || width <= 0) return 0;
  const int64_t position = std::clamp<int64_t>(status.position_ns, 0, status.length_ns);
  // In 64 bits: a run's nanoseconds times a bar's pixels stay far below 2^63.
  return int(position * width / status.length_ns);
}

void DrawStatusBand(const OverlayCanvas& canvas, OverlayRect band, const PlayerStatus& status,
                    const OverlayColors& colors, int scale) {
  ShadeBox(canvas, band, colors.shade, colors.shade_weight);
  const int left = band.x + kMargin * scale;
  const int top = band.y + kPad * scale;
  DrawText(canvas, left, top, StatusLine(status, false), scale, colors.text);
  const int bar_y = top + (kGlyphHeight + kPad) * scale;
  const int bar_w = std::max(0, band.w - 2 * kMargin * scale);
  const int played = PlayedWidthPx(status, bar_w);
  FillBox(canvas, {left, bar_y, played, kBarHeight * scale}, colors.bar);
  // Starts where the played part ends, so the two fill the bar with no gap or overlap.
  FillBox(canvas, {left + played, bar_y, bar_w - played, kBarHeight * scale}, colors.track);
}

// `scale` is both input and result: DrawHelpBox needs the value left here, or its columns will not
// match the box. Keys 5 characters wide and help 20 wide need 32 + 58 + 36 + 238 = 364 pixels at
// scale 2, so a canvas 320 wide gets scale 1 and a box of 182.
OverlayRect HelpBoxRect(int canvas_width, int canvas_height, std::span<const KeyHelpRow> rows, int& scale) {
  for (;; --scale) {
    int does = 0;
    for (const KeyHelpRow& row : rows) does = std::max(does, TextWidthPx(row.does, scale));
    const int w = 2 * kHelpPad * scale + KeysColumnPx(rows, scale) + kHelpGapCells * kCellWidth * scale + does;
    const int h = 2 * kHelpPad * scale + int(rows.size()) * kCellHeight * scale;
    // Scale 1 is accepted even when it does not fit; x or y may then be negative, and drawing cuts
    // off the excess.
    if ((w <= canvas_width && h <= canvas_height) || scale <= 1)
      return {(canvas_width - w) / 2, (canvas_height - h) / 2, w, h};
  }
}

void DrawHelpBox(const OverlayCanvas& canvas, OverlayRect box, std::span<const KeyHelpRow> rows,
                 const OverlayColors& colors, int scale) {
  ShadeBox(canvas, box, colors.shade, colors.shade_weight);
  const int keys_x = box.x + kHelpPad * scale;
  const int does_x = keys_x + KeysColumnPx(rows, scale) + kHelpGapCells * kCellWidth * scale;
  int y = box.y + kHelpPad * scale + scale;  // the cell's spare rows split above and below
  for (const KeyHelpRow& row : rows) {
    DrawText(canvas, keys_x, y, row.keys, scale, colors.text);
    DrawText(canvas, does_x, y, row.does, scale, colors.dim_text);
    y += kCellHeight * scale;
  }
}

}  // namespace platform
