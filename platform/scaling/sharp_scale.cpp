#include "scaling/sharp_scale.h"

#include <algorithm>
#include <cstring>

#include "scaling/scan_out.h"

namespace platform {

std::vector<ScaleTap> SharpScaleTaps(int source_size, int output_size) {
  const int64_t n = std::max(1, source_size);
  const int64_t m = std::max(1, output_size);
  // The nearest-neighbour pass: each source pixel becomes k pixels, k the
  // smallest whole factor with n * k >= m.
  const int64_t k = std::max<int64_t>(1, (m + n - 1) / n);
  const int64_t big = n * k;
  std::vector<ScaleTap> taps(static_cast<size_t>(m));
  for (int64_t j = 0; j < m; ++j) {
    // The linear pass samples output pixel j's centre, (j + 0.5) * big / m
    // - 0.5 in the enlarged picture, kept as the fraction num / den so the
    // taps are exact. num >= 0 because big >= m.
    const int64_t num = (2 * j + 1) * big - m;
    const int64_t den = 2 * m;
    int64_t i = num / den;
    int64_t rem = num % den;
    if (i >= big - 1) {
      i = big - 1;
      rem = 0;
    }
    const int64_t s0 = i / k;
    const int64_t s1 = (i + 1) / k;
    ScaleTap tap{int(s0), 0};
    if (s1 != s0 && rem != 0) {
      // Between two enlarged pixels of different source pixels: a blend.
      const int64_t weight = (rem * 256 + m) / den;
      if (weight >= 256) {
        tap.first = int(s1);
      } else {
        tap.weight = int(weight);
      }
    }
    taps[size_t(j)] = tap;
  }
  return taps;
}

void SharpScaler::Configure(int source_w, int source_h, int out_w, int out_h) {
  source_w_ = std::max(1, source_w);
  source_h_ = std::max(1, source_h);
  out_w_ = std::max(1, out_w);
  out_h_ = std::max(1, out_h);
  x_taps_ = SharpScaleTaps(source_w_, out_w_);
  y_taps_ = SharpScaleTaps(source_h_, out_h_);

  // Output column j reads source columns first .. first + (weight > 0);
  // both ends rise with j, so the columns reading any source range form
  // one run, found from its two ends.
  first_col_.assign(size_t(source_w_), 0);
  last_col_.assign(size_t(source_w_), -1);
  int j = 0;
  for (int x = 0; x < source_w_; ++x) {
    while (j < out_w_ && x_taps_[size_t(j)].first + (x_taps_[size_t(j)].weight > 0) < x) ++j;
    first_col_[size_t(x)] = j;
  }
  j = out_w_ - 1;
  for (int x = source_w_ - 1; x >= 0; --x) {
    while (j >= 0 && x_taps_[size_t(j)].first > x) --j;
    last_col_[size_t(x)] = j;
  }

  column_repeat_ = out_w_ % source_w_ == 0 ? out_w_ / source_w_ : 0;
  for (int c = 0; column_repeat_ > 0 && c < out_w_; ++c)
    if (x_taps_[size_t(c)].weight != 0 || x_taps_[size_t(c)].first != c / column_repeat_) column_repeat_ = 0;

  rows_repeat_ = column_repeat_ > 0 && std::all_of(y_taps_.begin(), y_taps_.end(), [](const ScaleTap& t) {
                   return t.weight == 0;
                 });

  scaled_rows_.assign(rows_repeat_ ? 0 : size_t(source_h_) * size_t(out_w_), 0);
  dirty_.assign(size_t(source_h_), Span{});
  drawn_ = false;
}

void SharpScaler::RepeatColumns(const uint8_t* row, int lo, int hi, uint32_t* out) const {
  // Columns that each repeat one source pixel need no taps: at one output
  // pixel a source pixel this is a scan-out, at k each colour is written k
  // times over.
  if (column_repeat_ == 1) return ScanOut(row + lo, size_t(hi - lo + 1), last_colors_, out + lo);
  const int k = column_repeat_;
  for (int x = lo / k, j = lo; j <= hi; ++x) {
    const uint32_t c = last_colors_[row[x]];
    for (const int end = std::min(hi + 1, (x + 1) * k); j < end; ++j) out[j] = c;
  }
}

void SharpScaler::ScaleRow(int y, const uint8_t* row, int lo, int hi) {
  if (rows_repeat_) return;  // drawn straight into the output
  uint32_t* out = scaled_rows_.data() + size_t(y) * size_t(out_w_);
  if (column_repeat_ > 0) return RepeatColumns(row, lo, hi, out);
  const ScaleTap* taps = x_taps_.data();
  for (int j = lo; j <= hi; ++j) {
    const ScaleTap t = taps[j];
    const uint8_t a = row[t.first];
    if (t.weight == 0) {
      out[j] = last_colors_[a];
    } else {
      const uint8_t b = row[t.first + 1];
      out[j] = a == b ? last_colors_[a] : BlendPixels(last_colors_[a], last_colors_[b], uint32_t(t.weight));
    }
  }
}

std::span<const PixelRect> SharpScaler::Draw(std::span<const uint8_t> indices, const uint32_t (&colors)[256],
                                             uint32_t* out, size_t out_pitch_bytes) {
  rects_.clear();
  const size_t w = size_t(source_w_);
  if (indices.size() < w * size_t(source_h_)) return rects_;

  const bool full = !drawn_ || std::memcmp(colors, last_colors_, sizeof last_colors_) != 0;
  std::memcpy(last_colors_, colors, sizeof last_colors_);
  last_indices_.resize(w * size_t(source_h_));
  const bool any = ScaleChangedRows(indices, full);
  drawn_ = true;
  if (!any) return rects_;
  DrawOutputRows(out, out_pitch_bytes);
  MergeManyRects();
  return rects_;
}

bool SharpScaler::ScaleChangedRows(std::span<const uint8_t> indices, bool full) {
  // Which source rows changed, and where: those parts are scaled again.
  const size_t w = size_t(source_w_);
  bool any = false;
  for (int y = 0; y < source_h_; ++y) {
    const uint8_t* row = indices.data() + size_t(y) * w;
    uint8_t* last = last_indices_.data() + size_t(y) * w;
    Span span;
    if (full) {
      span = {0, out_w_ - 1};
    } else if (std::memcmp(row, last, w) != 0) {
      int x0 = 0;
      while (row[x0] == last[x0]) ++x0;
      int x1 = source_w_ - 1;
      while (row[x1] == last[x1]) --x1;
      span = {first_col_[size_t(x0)], last_col_[size_t(x1)]};
    }
    dirty_[size_t(y)] = span;
    if (!span.empty()) {
      ScaleRow(y, row, span.lo, span.hi);
      if (last != row) std::memcpy(last, row, w);
      any = true;
    }
  }
  return any;
}

void SharpScaler::DrawOutputRows(uint32_t* out, size_t out_pitch_bytes) {
  // Output rows repeat or blend the scaled source rows; consecutive changed
  // rows are reported as one rectangle, as wide as all of their changes.
  PixelRect band{};
  Span band_span;
  auto close_band = [&] {
    if (band.h == 0) return;
    band.x = band_span.lo;
    band.w = band_span.hi - band_span.lo + 1;
    rects_.push_back(band);
    band = {};
    band_span = {};
  };
  for (int r = 0; r < out_h_; ++r) {
    const ScaleTap t = y_taps_[size_t(r)];
    Span span = dirty_[size_t(t.first)];
    if (t.weight > 0) span.Add(dirty_[size_t(t.first) + 1]);
    if (span.empty()) {
      close_band();
      continue;
    }
    auto* dest = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + size_t(r) * out_pitch_bytes);
    if (!rows_repeat_) {
      DrawOutputRow(t, span, dest);
    } else if (r > 0 && y_taps_[size_t(r) - 1].first == t.first) {
      // The row above shows the same source row, drawn just now.
      const auto* above = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(dest) - out_pitch_bytes);
      std::memcpy(dest + span.lo, above + span.lo, size_t(span.hi - span.lo + 1) * sizeof(uint32_t));
    } else {
      RepeatColumns(last_indices_.data() + size_t(t.first) * size_t(source_w_), span.lo, span.hi, dest);
    }
    if (band.h == 0) band.y = r;
    ++band.h;
    band_span.Add(span);
  }
  close_band();
}

void SharpScaler::DrawOutputRow(const ScaleTap& t, const Span& span, uint32_t* dest) const {
  const uint32_t* a = scaled_rows_.data() + size_t(t.first) * size_t(out_w_);
  if (t.weight == 0) {
    std::memcpy(dest + span.lo, a + span.lo, size_t(span.hi - span.lo + 1) * sizeof(uint32_t));
    return;
  }
  // Where the column is one source pixel, the scaled rows hold exact
  // colours and one blend suffices; where it blends two, the four source
  // pixels are blended at once.
  const size_t w = size_t(source_w_);
  const uint32_t* b = a + out_w_;
  const uint8_t* top = last_indices_.data() + size_t(t.first) * w;
  const uint8_t* bottom = top + w;
  const auto wy = uint32_t(t.weight);
  for (int j = span.lo; j <= span.hi; ++j) {
    const ScaleTap tx = x_taps_[size_t(j)];
    if (a[j] == b[j]) {
      dest[j] = a[j];
    } else if (tx.weight == 0) {
      dest[j] = BlendPixels(a[j], b[j], wy);
    } else {
      const int x = tx.first;
      dest[j] = BlendPixels2D(last_colors_[top[x]], last_colors_[top[x + 1]], last_colors_[bottom[x]],
                              last_colors_[bottom[x + 1]], uint32_t(tx.weight), wy);
    }
  }
}

void SharpScaler::MergeManyRects() {
  // Many small rectangles cost more to send than their bounding box.
  constexpr size_t kMaxRects = 16;
  if (rects_.size() <= kMaxRects) return;
  int x0 = out_w_, y0 = out_h_, x1 = 0, y1 = 0;
  for (const PixelRect& rc : rects_) {
    x0 = std::min(x0, rc.x);
    y0 = std::min(y0, rc.y);
    x1 = std::max(x1, rc.x + rc.w);
    y1 = std::max(y1, rc.y + rc.h);
  }
  rects_.assign(1, PixelRect{x0, y0, x1 - x0, y1 - y0});
}

}  // namespace platform
