/*
 * Draws text, filled boxes and shaded boxes onto 32-bit pixels, and saves and restores a rectangle
 * of them. Text becomes one small filled box per lit font pixel. Filling, shading and saving first
 * cut their rectangle to the canvas, so a caller may pass one that hangs over an edge. Save has to
 * run before the drawing it should undo, as it copies whatever the canvas holds at that moment.
 */
#include "displays/overlay/overlay_canvas.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "displays/overlay/bitmap_font.h"

namespace platform {
namespace {

uint32_t Channel(uint8_t value, uint32_t mask) {
  // A zero mask would give a shift of 32, which is undefined for a 32-bit value.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  // Fits the 8 bits to the mask's width: for 0xF800, five bits from bit 11, 240 becomes 240 >> 3 =
  // 30, then 0xF000.
  const uint32_t scaled = bits >= 8 ? uint32_t(value) << (bits - 8) : uint32_t(value) >> (8 - bits);
  return (scaled << shift) & mask;
}

// Each of the four bytes of `a`, `weight` 256ths of the way to `b`'s.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  // Two bytes are blended at once, each in a 16-bit lane. A lane reaches at most 255 * 256 + 128 =
  // 65408, so nothing carries into its neighbour. The 128 rounds: 200 towards 8 at weight 176
  // gives (16000 + 1408 + 128) >> 8 = 68.
  const uint32_t low = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + 0x00800080u) >> 8) & 0x00FF00FFu;
  const uint32_t high =
      (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight + 0x00800080u) & 0xFF00FF00u;
  return low | high;
}

}  // namespace

OverlayRect OverlayCanvas::Clip(OverlayRect rect) const {
  const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
  const int x1 = std::min(rect.x + rect.w, width), y1 = std::min(rect.y + rect.h, height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

uint32_t MapColor(uint8_t r, uint8_t g, uint8_t b, uint32_t r_mask, uint32_t g_mask, uint32_t b_mask,
                  uint32_t a_mask) {
  return Channel(r, r_mask) | Channel(g, g_mask) | Channel(b, b_mask) | a_mask;
}

OverlayColors OverlayColors::FromMasks(uint32_t r_mask, uint32_t g_mask, uint32_t b_mask, uint32_t a_mask) {
  auto map = [&](uint8_t r, uint8_t g, uint8_t b) { return MapColor(r, g, b, r_mask, g_mask, b_mask, a_mask); };
  OverlayColors colors;
  colors.text = map(240, 240, 240);
  colors.dim_text = map(170, 178, 190);
  colors.shade = map(8, 10, 16);
  colors.bar = map(120, 200, 255);
  colors.track = map(90, 90, 100);
  colors.shade_weight = 176;
  return colors;
}

int TextWidthPx(std::string_view text, int scale) {
  // The last character's space column is not counted: two characters at scale 2 take (12 - 1) * 2
  // = 22 pixels.
  return text.empty() ? 0 : (int(text.size()) * kCellWidth - 1) * scale;
}

int TextHeightPx(int scale) { return kGlyphHeight * scale; }

void DrawText(const OverlayCanvas& canvas, int x, int y, std::string_view text, int scale, uint32_t color) {
  for (const char c : text) {
    const GlyphRows& rows = GlyphOf(c);
    for (int gy = 0; gy < kGlyphHeight; ++gy) {
      for (int gx = 0; gx < kGlyphWidth; ++gx) {
        if ((rows[size_t(gy)] & (0x10 >> gx)) == 0) continue;
        FillBox(canvas, {x + gx * scale, y + gy * scale, scale, scale}, color);
      }
    }
    x += kCellWidth * scale;
  }
}

void FillBox(const OverlayCanvas& canvas, OverlayRect rect, uint32_t color) {
  rect = canvas.Clip(rect);
  for (int y = rect.y; y < rect.y + rect.h; ++y) std::fill_n(canvas.Row(y) + rect.x, rect.w, color);
}

void ShadeBox(const OverlayCanvas& canvas, OverlayRect rect, uint32_t toward, int weight) {
  rect = canvas.Clip(rect);
  // Above 256, `256 - weight` in Blend would wrap round, being unsigned.
  const uint32_t w = uint32_t(std::clamp(weight, 0, 256));
  for (int y = rect.y; y < rect.y + rect.h; ++y) {
    uint32_t* row = canvas.Row(y) + rect.x;
    for (int x = 0; x < rect.w; ++x) row[x] = Blend(row[x], toward, w);
  }
}

void SavedArea::Save(const OverlayCanvas& canvas, OverlayRect rect) {
  rect_ = canvas.Clip(rect);
  pixels_.resize(size_t(std::max(rect_.w, 0)) * size_t(std::max(rect_.h, 0)));
  for (int y = 0; y < rect_.h; ++y)
    std::memcpy(&pixels_[size_t(y) * size_t(rect_.w)], canvas.Row(rect_.y + y) + rect_.x, size_t(rect_.w) * 4);
}

OverlayRect SavedArea::Restore(const OverlayCanvas& canvas) {
  const OverlayRect rect = rect_;
  // Forgotten even when the canvas has since become too small and nothing is written back, so a
  // second Restore does nothing.
  rect_ = {};
  if (rect.empty() || rect.x + rect.w > canvas.width || rect.y + rect.h > canvas.height) return {};
  for (int y = 0; y < rect.h; ++y)
    std::memcpy(canvas.Row(rect.y + y) + rect.x, &pixels_[size_t(y) * size_t(rect.w)], size_t(rect.w) * 4);
  return rect;
}

}  // namespace platform
