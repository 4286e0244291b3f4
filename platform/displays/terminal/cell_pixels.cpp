/*
 * Shrinks or stretches an indexed picture to a grid of text cells, holding each cell pixel as a
 * brightness rank, and lists the cells that changed. Update compares the picture with the last
 * one, row by row, and refreshes the counts, ranks and dirty column ranges only where they differ;
 * ResampleCells then redoes the dirty ranges. The stored pixels, ranks and index counts must all
 * describe the same picture, because the next Update builds on them. A new size, a change in the
 * colour ranks or an unusable previous picture makes it start afresh.
 */
#include "displays/terminal/cell_pixels.h"

#include <algorithm>
#include <cstring>

#include "displays/terminal/resample_spans.h"

namespace platform::terminal {
namespace {

// The first byte at which `a` and `b` (`n` bytes, not all equal) differ, and
// one past the last.
int FirstDifference(const uint8_t* a, const uint8_t* b, int n) {
  // Equal stretches are skipped eight bytes at a time; the byte loop then finds the exact place,
  // also in a tail shorter than eight. That loop has no bound of its own, hence the need for a
  // difference.
  int i = 0;
  for (uint64_t x = 0, y = 0; i + 8 <= n; i += 8) {
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  while (a[i] == b[i]) ++i;
  return i;
}
int EndOfDifference(const uint8_t* a, const uint8_t* b, int n) {
  int end = n;
  for (uint64_t x = 0, y = 0; end >= 8; end -= 8) {
    std::memcpy(&x, a + end - 8, 8);
    std::memcpy(&y, b + end - 8, 8);
    if (x != y) break;
  }
  while (a[end - 1] == b[end - 1]) --end;
  return end;
}

}  // namespace

// Gives each index the position of its colour among the palette's distinct colours, darkest first,
// so that the brightest of several pixels is simply the largest rank. Returns whether any rank, or
// the colour it stands for, has changed.
bool CellPixels::RankPalette(const Palette& palette) {
  // Brightness as the eye weighs it, green most; colours of equal
  // brightness in the order of their values.
  std::array<uint64_t, 256> keys{};
  std::array<uint32_t, 256> colours{};
  for (size_t i = 0; i < 256; ++i) {
    const Rgb8 c = palette[i];
    colours[i] = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    // The brightness sits above the 24 colour bits and so decides the order first: pure green
    // weighs 1275, red 510, blue 255. Indices of the same colour get the same key, and so share a
    // rank.
    keys[i] = uint64_t(2 * c.r + 5 * c.g + c.b) << 24 | colours[i];
  }
  std::array<uint64_t, 256> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  const auto distinct_end = std::unique(sorted.begin(), sorted.end());
  std::array<uint8_t, 256> ranks{};
  std::array<uint32_t, 256> rank_colours{};
  for (size_t i = 0; i < 256; ++i)
    ranks[i] = uint8_t(std::lower_bound(sorted.begin(), distinct_end, keys[i]) - sorted.begin());
  // The low 24 bits of a key are the colour itself, so dropping the brightness gives it back.
  for (auto k = sorted.begin(); k != distinct_end; ++k) rank_colours[size_t(k - sorted.begin())] = uint32_t(*k & 0xFFFFFF);
  // Set before the early return: an all-black palette gives the same zero ranks and colours as the
  // black screen in Update, yet the index colours may still be an older palette's.
  index_colours_ = colours;
  if (ranks == index_ranks_ && rank_colours == rank_colours_) return false;
  index_ranks_ = ranks;
  rank_colours_ = rank_colours;
  return true;
}

// `delta` is 1 to add pixels and -1 to take them away, which lets Update correct the counts for a
// changed stretch without counting the whole picture again.
void CellPixels::CountIndices(const uint8_t* pixels, size_t n, int delta) {
  // Eight pixels of one index (a background) at a time.
  size_t i = 0;
  for (uint64_t eight = 0; i + 8 <= n; i += 8) {
    std::memcpy(&eight, pixels + i, 8);
    if (eight == pixels[i] * 0x0101010101010101ull) {
      index_counts_[pixels[i]] += 8 * delta;
      continue;
    }
    for (size_t k = i; k < i + 8; ++k) index_counts_[pixels[k]] += delta;
  }
  for (; i < n; ++i) index_counts_[pixels[i]] += delta;
}

void CellPixels::RankRow(const uint8_t* pixels, int sy, int first, int end) {
  uint8_t* ranked = ranked_.data() + size_t(sy) * size_t(source_w_);
  for (int sx = first; sx < end; ++sx) ranked[sx] = index_ranks_[pixels[sx]];
}

void CellPixels::FindFewColours() {
  std::array<bool, 256> used{};
  for (size_t i = 0; i < 256; ++i) used[i] = index_counts_[i] != 0;
  // The list depends only on which indices occur and on their colours, so changed counts alone do
  // not rebuild it.
  if (used == used_ && !few_colours_stale_) return;
  used_ = used;
  few_colours_stale_ = false;
  few_colours_.clear();
  for (size_t i = 0; i < 256; ++i) {
    if (index_counts_[i] == 0) continue;
    if (std::find(few_colours_.begin(), few_colours_.end(), index_colours_[i]) != few_colours_.end()) continue;
    if (few_colours_.size() == kFewColours) {
      // One distinct colour too many: the list is left empty, which tells this case from a short
      // list.
      few_colours_.clear();
      return;
    }
    few_colours_.push_back(index_colours_[i]);
  }
}

// Takes the largest rank in the source rectangle behind each target pixel, in two passes: down the
// columns, then across them. The column maxima are shared by all target pixels of a row, so source
// rows are read once per target row.
void CellPixels::ResampleCells(const Picture& picture, int row, int first, int end, bool all_changed) {
  const int source_first = x_spans_[size_t(first * kCellPixels)].first;
  const int source_end = x_spans_[size_t(end * kCellPixels - 1)].end;
  const size_t width = size_t(picture.width);
  const int cells = end - first;
  band_.resize(size_t(cells) * kPixelsPerCell);
  for (int ty = 0; ty < kCellPixels; ++ty) {
    // The brightest of this target row's source rows, column by column ...
    const SourceSpan ys = y_spans_[size_t(row * kCellPixels + ty)];
    const uint8_t* ranked = ranked_.data() + size_t(ys.first) * width;
    uint8_t* column_max = column_max_.data();
    // The first source row starts the maxima, clearing those of the previous target row.
    std::memcpy(column_max + source_first, ranked + source_first, size_t(source_end - source_first));
    for (int sy = ys.first + 1; sy < ys.end; ++sy) {
      ranked += width;
      for (int sx = source_first; sx < source_end; ++sx) column_max[sx] = std::max(column_max[sx], ranked[sx]);
    }
    // ... then the brightest of each target pixel's columns.
    uint8_t* out = band_.data() + size_t(ty) * kCellPixels;
    const SourceSpan* xs = x_spans_.data() + size_t(first) * kCellPixels;
    for (int c = 0; c < cells; ++c, out += kPixelsPerCell) {
      for (int tx = 0; tx < kCellPixels; ++tx, ++xs) {
        // Scaled up, a span is one or two columns.
        uint8_t brightest = std::max(column_max[xs->first], column_max[xs->end - 1]);
        // Both ends of the span are already in, so only the columns between them are left.
        for (int sx = xs->first + 1; sx < xs->end - 1; ++sx) brightest = std::max(brightest, column_max[sx]);
        out[tx] = brightest;
      }
    }
  }
  for (int c = 0; c < cells; ++c) {
    const int index = row * cols_ + first + c;
    uint8_t* held = cells_.data() + size_t(index) * kPixelsPerCell;
    const uint8_t* fresh = band_.data() + size_t(c) * kPixelsPerCell;
    // Cells inside the dirty range may have come out the same and are dropped here. After a full
    // change they are reported anyway, since equal ranks may now stand for other colours.
    if (!all_changed && std::memcmp(held, fresh, kPixelsPerCell) == 0) continue;
    std::memcpy(held, fresh, kPixelsPerCell);
    changed_.push_back(index);
  }
}

void CellPixels::Update(const Picture& picture, int cols, int rows) {
  changed_.clear();
  const int width = cols * kCellPixels, height = rows * kCellPixels;
  const bool resized = cols != cols_ || rows != rows_ || picture.width != source_w_ || picture.height != source_h_;
  if (resized) {
    cols_ = std::max(cols, 0);
    rows_ = std::max(rows, 0);
    source_w_ = picture.width;
    source_h_ = picture.height;
    MakeSpans(source_w_, width, x_spans_);
    MakeSpans(source_h_, height, y_spans_);
    cells_.assign(size_t(cols_) * size_t(rows_) * kPixelsPerCell, 0);
    column_max_.assign(size_t(std::max(source_w_, 0)), 0);
  }
  const size_t n = size_t(cols_) * size_t(rows_);
  if (picture.width <= 0 || picture.height <= 0 || n == 0 ||
      picture.pixels.size() != size_t(picture.width) * size_t(picture.height)) {
    // Nothing to show: black.
    cells_.assign(n * kPixelsPerCell, 0);
    rank_colours_.fill(0);
    index_ranks_.fill(0);
    few_colours_.assign(1, 0);
    // Every cell is reported, and clearing `known_` makes the next usable picture count as wholly
    // new.
    for (size_t i = 0; i < n; ++i) changed_.push_back(int(i));
    known_ = false;
    return;
  }
  // An unchanged palette skips the ranking, but only while the previous ranks are valid.
  const bool new_ranks = !(known_ && picture.palette == palette_) && RankPalette(picture.palette);
  palette_ = picture.palette;
  const bool all_changed = !known_ || resized || new_ranks;
  // An empty range, first past end, which the min and max below can widen from either side.
  dirty_first_.assign(size_t(rows_), cols_);
  dirty_end_.assign(size_t(rows_), 0);
  const size_t source_w = size_t(picture.width);
  const uint8_t* pixels = picture.pixels.data();
  if (all_changed) {
    last_pixels_.assign(picture.pixels.begin(), picture.pixels.end());
    ranked_.resize(last_pixels_.size());
    for (int sy = 0; sy < picture.height; ++sy) RankRow(pixels + size_t(sy) * source_w, sy, 0, picture.width);
    index_counts_.fill(0);
    CountIndices(pixels, last_pixels_.size(), 1);
    few_colours_stale_ = true;
    std::fill(dirty_first_.begin(), dirty_first_.end(), 0);
    std::fill(dirty_end_.begin(), dirty_end_.end(), cols_);
  } else {
    for (int sy = 0; sy < picture.height; ++sy) {
      const uint8_t* now = pixels + size_t(sy) * source_w;
      uint8_t* was = last_pixels_.data() + size_t(sy) * source_w;
      if (std::memcmp(now, was, source_w) == 0) continue;
      const int a = FirstDifference(now, was, picture.width), b = EndOfDifference(now, was, picture.width);
      // The old pixels must be taken out of the counts before the copy below overwrites them.
      CountIndices(was + a, size_t(b - a), -1);
      CountIndices(now + a, size_t(b - a), 1);
      std::memcpy(was + a, now + a, size_t(b - a));
      RankRow(now, sy, a, b);
      int y0 = 0, y1 = 0, x0 = 0, x1 = 0;
      TargetsOf(picture.height, height, sy, sy + 1, y0, y1);
      TargetsOf(picture.width, width, a, b, x0, x1);
      if (y0 >= y1 || x0 >= x1) continue;
      // `x1` is one past the last target pixel, so `x1 - 1` finds the last cell touched and the +
      // 1 makes the end exclusive again.
      const int first_col = x0 / kCellPixels, end_col = (x1 - 1) / kCellPixels + 1;
      for (int r = y0 / kCellPixels; r <= (y1 - 1) / kCellPixels; ++r) {
        // Each row of cells keeps one range, so two distant changes also mark the cells between
        // them; ResampleCells sorts those out.
        dirty_first_[size_t(r)] = std::min(dirty_first_[size_t(r)], first_col);
        dirty_end_[size_t(r)] = std::max(dirty_end_[size_t(r)], end_col);
      }
    }
  }
  FindFewColours();
  for (int r = 0; r < rows_; ++r)
    if (dirty_first_[size_t(r)] < dirty_end_[size_t(r)])
      ResampleCells(picture, r, dirty_first_[size_t(r)], dirty_end_[size_t(r)], all_changed);
  known_ = true;
}

}  // namespace platform::terminal
