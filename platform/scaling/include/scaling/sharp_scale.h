// Sharp scaling of an indexed picture into 32-bit pixels, on the CPU.
//
// The look is that of two passes: nearest neighbour up to the smallest whole
// multiple of the picture that is at least as large as the output, then
// linear filtering down to the output. Lines keep an even thickness (every
// source pixel covers the same number of output pixels, give or take the one
// blended pixel at its edge) and nothing blurs beyond that one pixel. Doing
// it in one pass means no intermediate picture: each output pixel is either
// one source pixel or a blend of two neighbours along each axis, with taps
// and weights worked out once per output size.
//
// The scaler keeps the last picture it drew and redraws only the output
// pixels that depend on source pixels that changed (or everything, when the
// colours changed or the output was reconfigured). So the output buffer must
// keep its contents between calls; a new or resized buffer needs Configure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// One output position along an axis: the source index it starts from and
// the weight (0..255, in 256ths) of the next source index. Weight 0 means
// the output is exactly source[first].
struct ScaleTap {
  int first = 0;
  int weight = 0;
};

// Taps of the two-pass sharp scale from `source_size` to `output_size`
// pixels (both at least 1). The linear pass samples the centre of each
// output pixel, as a GPU's bilinear filter does.
std::vector<ScaleTap> SharpScaleTaps(int source_size, int output_size);

// `weight` in 256ths of b over a, rounded to nearest, for each of the four
// bytes of a pixel, so the result is right whatever the channel order of
// the pixel format.
inline uint32_t BlendPixels(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t low = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + 0x00800080u) >> 8) & 0x00FF00FFu;
  const uint32_t high =
      (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight + 0x00800080u) & 0xFF00FF00u;
  return low | high;
}

// The blend of four pixels, `wx` of the right pair over the left and `wy` of
// the lower pair over the upper (256ths), rounded once: blending two
// rounded blends would drift a channel by a step or two, and tint a shade
// of one colour towards another.
inline uint32_t BlendPixels2D(uint32_t c00, uint32_t c01, uint32_t c10, uint32_t c11, uint32_t wx, uint32_t wy) {
  const uint64_t w00 = uint64_t(256 - wx) * (256 - wy), w01 = uint64_t(wx) * (256 - wy);
  const uint64_t w10 = uint64_t(256 - wx) * wy, w11 = uint64_t(wx) * wy;
  // Two channels per 64-bit word, 32 bits apart: 255 * 65536 never carries.
  auto even = [](uint32_t c) { return uint64_t(c & 0xFFu) | (uint64_t(c & 0x00FF0000u) << 16); };
  auto odd = [](uint32_t c) { return uint64_t((c >> 8) & 0xFFu) | (uint64_t((c >> 8) & 0x00FF0000u) << 16); };
  constexpr uint64_t kHalf = 0x0000800000008000ull;
  const uint64_t e = (even(c00) * w00 + even(c01) * w01 + even(c10) * w10 + even(c11) * w11 + kHalf) >> 16;
  const uint64_t o = (odd(c00) * w00 + odd(c01) * w01 + odd(c10) * w10 + odd(c11) * w11 + kHalf) >> 16;
  return uint32_t(e & 0xFF) | uint32_t((e >> 32) & 0xFF) << 16 | uint32_t(o & 0xFF) << 8 |
         uint32_t((o >> 32) & 0xFF) << 24;
}

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

class SharpScaler {
 public:
  // The picture is source_w x source_h indices; the output is out_w x out_h
  // pixels. Forgets the last picture, so the next Draw redraws everything.
  void Configure(int source_w, int source_h, int out_w, int out_h);

  // Draws `indices` (row-major, source_w * source_h) through `colors` (the
  // output pixel value of each index) into `out`, whose rows are
  // `out_pitch_bytes` apart and which holds what the previous Draw left
  // there. Returns the output rectangles that changed (none when nothing
  // did), in output coordinates.
  std::span<const PixelRect> Draw(std::span<const uint8_t> indices, const uint32_t (&colors)[256], uint32_t* out,
                                  size_t out_pitch_bytes);

  // The last picture drawn, kept across Configure for the same source size,
  // so that a resized output can be drawn again without the card.
  std::span<const uint8_t> last_indices() const { return last_indices_; }
  bool has_picture() const { return !last_indices_.empty(); }

 private:
  struct Span {
    int lo = 0, hi = -1;  // inclusive; empty when hi < lo
    bool empty() const { return hi < lo; }
    void Add(const Span& s) {
      if (s.empty()) return;
      if (empty()) {
        *this = s;
      } else {
        lo = lo < s.lo ? lo : s.lo;
        hi = hi > s.hi ? hi : s.hi;
      }
    }
  };

  // The steps of Draw: scale again the parts of the source rows that
  // changed (all of them when `full`), noting them in dirty_; compose the
  // output rows that depend on them, noting the changed rectangles in
  // rects_; and merge those into one when there are many.
  bool ScaleChangedRows(std::span<const uint8_t> indices, bool full);
  void DrawOutputRows(uint32_t* out, size_t out_pitch_bytes);
  void DrawOutputRow(const ScaleTap& t, const Span& span, uint32_t* dest) const;
  void MergeManyRects();
  void ScaleRow(int y, const uint8_t* row, int lo, int hi);
  // Columns lo .. hi of source row `row` into `out`, for column_repeat_ > 0.
  void RepeatColumns(const uint8_t* row, int lo, int hi, uint32_t* out) const;

  int source_w_ = 0, source_h_ = 0, out_w_ = 0, out_h_ = 0;
  std::vector<ScaleTap> x_taps_, y_taps_;
  // For source column x: the output columns that read it.
  std::vector<int> first_col_, last_col_;
  // k when every output column is exactly source column j / k (the output
  // a whole multiple of the picture, or the same width), else 0.
  int column_repeat_ = 0;
  // Every output row is one source row too (no row blends): output rows
  // are drawn straight from the picture, without keeping scaled rows.
  bool rows_repeat_ = false;
  // The last picture and colours drawn; valid once drawn_ is set.
  std::vector<uint8_t> last_indices_;
  uint32_t last_colors_[256] = {};
  bool drawn_ = false;
  // Each source row scaled horizontally, kept so that output rows blending
  // two source rows, or repeating one, need no second conversion.
  std::vector<uint32_t> scaled_rows_;
  // Output columns of each source row changed by this Draw.
  std::vector<Span> dirty_;
  std::vector<PixelRect> rects_;
};

}  // namespace platform
