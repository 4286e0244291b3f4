// A palette picture resampled to 8 x 8 pixels per character cell, kept up
// to date picture after picture by redoing only what changed.
//
// Each cell pixel shows the brightest source pixel it overlaps (as
// picture_scaler.h does for whole pictures): scaled down, a one-pixel line
// still lights every cell pixel it crosses. Pixels are held as brightness
// ranks, not colours: the palette's distinct colours ordered by brightness
// (ties by colour value), so that the brightest of some pixels is their
// largest rank, two pixels look the same exactly when their ranks are equal,
// and a cell is 64 bytes that can be compared at once.
//
// Update compares the picture with the last one row by row, and within a
// row that changed finds the columns that did; only the cells that show
// those source pixels are resampled again, and of those only the ones whose
// 64 pixels came out different are listed as changed. A new palette (when
// it changes the ranks), a new size or Forget makes every cell changed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "displays/terminal/resample_spans.h"
#include "machine/display.h"

namespace platform::terminal {

inline constexpr int kCellPixels = 8;  // cell pixels each way
inline constexpr int kPixelsPerCell = kCellPixels * kCellPixels;

class CellPixels {
 public:
  // Resamples `picture` onto `cols` x `rows` cells.
  void Update(const Picture& picture, int cols, int rows);
  void Forget() { known_ = false; }

  int cols() const { return cols_; }
  int rows() const { return rows_; }

  // Indices (row * cols + col) of the cells whose pixels changed in the last
  // Update, in increasing order.
  const std::vector<int>& changed() const { return changed_; }

  // The 64 ranks of cell `index`, row by row from the top.
  const uint8_t* cell(int index) const { return cells_.data() + size_t(index) * kPixelsPerCell; }
  // The colour of a rank, 0xRRGGBB.
  uint32_t colour(uint8_t rank) const { return rank_colours_[rank]; }

  // The distinct colours (0xRRGGBB) the picture's pixels use, when there are
  // at most `kFewColours` of them; empty otherwise.
  static constexpr size_t kFewColours = 16;
  const std::vector<uint32_t>& few_colours() const { return few_colours_; }

 private:
  // Sets the ranks for `palette`; true when they differ from the ones held.
  bool RankPalette(const Palette& palette);
  void CountIndices(const uint8_t* pixels, size_t n, int delta);
  // Ranks source row `sy`'s pixels [first, end) into ranked_.
  void RankRow(const uint8_t* pixels, int sy, int first, int end);
  // Finds few_colours_ again when the indices in use have changed.
  void FindFewColours();
  // Resamples cell row `row`, cells [first, end), and lists those that changed.
  void ResampleCells(const Picture& picture, int row, int first, int end, bool all_changed);

  int cols_ = 0, rows_ = 0;
  int source_w_ = 0, source_h_ = 0;
  bool known_ = false;
  std::vector<SourceSpan> x_spans_, y_spans_;
  Palette palette_{};  // the one the ranks are for
  std::array<uint8_t, 256> index_ranks_{};
  std::array<uint32_t, 256> rank_colours_{};
  std::array<uint32_t, 256> index_colours_{};
  std::vector<uint8_t> last_pixels_;
  std::vector<uint8_t> ranked_;  // last_pixels_ as ranks
  std::array<int32_t, 256> index_counts_{};  // pixels of each index in last_pixels_
  std::array<bool, 256> used_{};  // the indices few_colours_ was found from
  bool few_colours_stale_ = true;
  std::vector<uint32_t> few_colours_;
  std::vector<uint8_t> cells_;
  std::vector<int> changed_;
  // Per cell row, the cells [first, end) to resample.
  std::vector<int> dirty_first_, dirty_end_;
  std::vector<uint8_t> column_max_;  // per source column: brightest rank of a target row's source rows
  std::vector<uint8_t> band_;  // the cells being resampled
};

}  // namespace platform::terminal
